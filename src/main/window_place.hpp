// Where the window opens: on a monitor, never larger than what the monitor shows.
// A remembered window opens where it was, unless no monitor shows enough of it any
// more (a monitor unplugged, another resolution); a first one where the system puts
// it, as far as the monitor shows it.
#pragma once

#include <span>

#include "settings/window_memory.hpp"

namespace pelmora {

// A monitor's work area (without panels and task bars), in screen coordinates.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// What the window system draws around the window's inside: title bar and borders.
struct WindowFrame {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The room `area` leaves for the inside of a window with this frame; places are of
// the inside, as the window system sets them.
ScreenArea inside_frame(const ScreenArea& area, const WindowFrame& frame);

// The area that shows the top of `place`, else the one holding its top left corner,
// else the first; null without any.
const ScreenArea* area_of(const WindowPlace& place, std::span<const ScreenArea> areas);

// `saved` while a monitor shows enough of it to grab and drag, shrunk onto that
// monitor where it is larger; otherwise centred on the first area, its size kept
// between the least size and the area. Without any area it is left as it is.
WindowPlace place_on_screen(const WindowPlace& saved, std::span<const ScreenArea> areas, int least_width,
                            int least_height);

// A window opened for the first time at `place` (where the system put it, the size
// it asked for): no larger than the area it is on, and moved onto it as far as it
// reaches out of it.
WindowPlace first_place(const WindowPlace& place, std::span<const ScreenArea> areas);

}  // namespace pelmora
