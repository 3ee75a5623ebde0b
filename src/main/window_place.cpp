// Bringing a remembered window back onto a monitor.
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

}  // namespace

WindowPlace place_on_screen(const WindowPlace& saved, std::span<const ScreenArea> areas, int least_width,
                            int least_height) {
  if (areas.empty()) return saved;
  if (std::ranges::any_of(areas, [&](const ScreenArea& a) { return top_shown_by(saved, a); })) return saved;
  const ScreenArea& home = areas.front();
  WindowPlace moved = saved;
  moved.width = std::max(least_width, std::min(saved.width, home.width));
  moved.height = std::max(least_height, std::min(saved.height, home.height));
  moved.x = home.x + (home.width - moved.width) / 2;
  moved.y = home.y + std::max(0, (home.height - moved.height) / 2);
  return moved;
}

}  // namespace pelmora
