// Putting the window onto a monitor.
#include "main/window_place.hpp"

#include <algorithm>

namespace pelmora {

namespace {

// Enough to take hold of: a strip along the top with room for the pointer.
constexpr int grab_width = 100;
constexpr int grab_height = 40;

int overlap(int a_start, int a_length, int b_start, int b_length) {
  // In 64 bits: a place near the limits of int must not wrap around.
  const long long start = std::max<long long>(a_start, b_start);
  const long long end = std::min<long long>(static_cast<long long>(a_start) + a_length,
                                            static_cast<long long>(b_start) + b_length);
  return static_cast<int>(std::max<long long>(0, end - start));
}

bool top_shown_by(const WindowPlace& place, const ScreenArea& area) {
  const int strip = std::min(place.height, grab_height);
  return overlap(place.x, place.width, area.x, area.width) >= std::min(place.width, grab_width) &&
         overlap(place.y, strip, area.y, area.height) >= strip;
}

bool holds(const ScreenArea& area, int x, int y) {
  return overlap(x, 1, area.x, area.width) == 1 && overlap(y, 1, area.y, area.height) == 1;
}

// No larger than the area and inside it, moved as little as that takes.
WindowPlace onto(const WindowPlace& place, const ScreenArea& area) {
  WindowPlace moved = place;
  moved.width = std::min(place.width, area.width);
  moved.height = std::min(place.height, area.height);
  moved.x = std::clamp(place.x, area.x, area.x + area.width - moved.width);
  moved.y = std::clamp(place.y, area.y, area.y + area.height - moved.height);
  return moved;
}

// Where the pilot left it, even partly off the screen, unless it is larger than
// the area now.
WindowPlace kept_on(const WindowPlace& place, const ScreenArea& area) {
  if (place.width <= area.width && place.height <= area.height) return place;
  return onto(place, area);
}

WindowPlace centred_on(const ScreenArea& area, int width, int height) {
  WindowPlace place;
  place.width = std::min(width, area.width);
  place.height = std::min(height, area.height);
  place.x = area.x + (area.width - place.width) / 2;
  place.y = area.y + (area.height - place.height) / 2;
  return place;
}

}  // namespace

ScreenArea inside_frame(const ScreenArea& area, const WindowFrame& frame) {
  return ScreenArea{.x = area.x + frame.left,
                    .y = area.y + frame.top,
                    .width = std::max(1, area.width - frame.left - frame.right),
                    .height = std::max(1, area.height - frame.top - frame.bottom)};
}

const ScreenArea* area_of(const WindowPlace& place, std::span<const ScreenArea> areas) {
  if (areas.empty()) return nullptr;
  for (const ScreenArea& area : areas)
    if (top_shown_by(place, area)) return &area;
  for (const ScreenArea& area : areas)
    if (holds(area, place.x, place.y)) return &area;
  return &areas.front();
}

WindowPlace place_on_screen(const WindowPlace& saved, std::span<const ScreenArea> areas, int least_width,
                            int least_height) {
  if (areas.empty()) return saved;
  for (const ScreenArea& area : areas)
    if (top_shown_by(saved, area)) return kept_on(saved, area);
  return centred_on(areas.front(), std::max(least_width, saved.width), std::max(least_height, saved.height));
}

WindowPlace first_place(const WindowPlace& place, std::span<const ScreenArea> areas) {
  const ScreenArea* area = area_of(place, areas);
  return area ? onto(place, *area) : place;
}

}  // namespace pelmora
