// Where a remembered window opens: where it was, unless no monitor shows enough of
// it any more (a monitor unplugged, another resolution), then on the first monitor.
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
};

// `saved` unchanged while a monitor shows enough of it to grab and drag; otherwise
// centred on the first area, shrunk to fit it but not below the least size.
// Without any area it is left as it is.
WindowPlace place_on_screen(const WindowPlace& saved, std::span<const ScreenArea> areas, int least_width,
                            int least_height);

}  // namespace pelmora
