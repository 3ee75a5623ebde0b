// Trying the places beside a dot in turn.
#include "ui/map_labels.hpp"

#include <algorithm>
#include <array>

#include "ui/fonts.hpp"

namespace pelmora::ui {

namespace {

// The comparisons are strict, so boxes that only share an edge don't cover each other: 0 to 10 and
// 10 to 20 are clear.
bool covers(const LabelBox& a, const LabelBox& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool inside(const LabelBox& a, const LabelBox& bounds) {
  return a.min.x >= bounds.min.x && a.min.y >= bounds.min.y && a.max.x <= bounds.max.x &&
         a.max.y <= bounds.max.y;
}

LabelBox at(ImVec2 top_left, ImVec2 size) {
  return LabelBox{top_left, ImVec2(top_left.x + size.x, top_left.y + size.y)};
}

}  // namespace

LabelBox box_around(ImVec2 centre, float half) {
  return LabelBox{ImVec2(centre.x - half, centre.y - half), ImVec2(centre.x + half, centre.y + half)};
}

LabelBox place_label(ImVec2 dot, ImVec2 size, const LabelBox& bounds, std::span<const LabelBox> taken) {
  // Beside the dot first; further out, a code clears an aircraft parked on the dot.
  for (const float gap : {dp(7.0f), dp(15.0f), dp(24.0f)}) {
    // The order is the preference: all four sides are tried at one gap before any at the next, so
    // a near place below wins over a farther one on the right.
    const std::array<LabelBox, 4> places{
        at(ImVec2(dot.x + gap, dot.y - size.y * 0.5f), size),
        at(ImVec2(dot.x - gap - size.x, dot.y - size.y * 0.5f), size),
        at(ImVec2(dot.x - size.x * 0.5f, dot.y - gap - size.y), size),
        at(ImVec2(dot.x - size.x * 0.5f, dot.y + gap), size),
    };
    for (const LabelBox& place : places) {
      if (!inside(place, bounds)) continue;
      if (std::ranges::none_of(taken, [&](const LabelBox& t) { return covers(place, t); })) return place;
    }
  }
  const float gap = dp(7.0f);
  // Only the right edge decides here. With the dot at 95, a gap of 7, a width of 30 and the edge
  // at 120, the right side would reach 132, so the label goes left, from 58 to 88.
  const bool right = dot.x + gap + size.x <= bounds.max.x;
  return at(ImVec2(right ? dot.x + gap : dot.x - gap - size.x, dot.y - size.y * 0.5f), size);
}

}  // namespace pelmora::ui
