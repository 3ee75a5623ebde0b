// Where the window was and how it looked when it last closed, to open it so again.
#pragma once

#include <optional>

namespace pelmora {

// The window's inside, in the desktop's screen coordinates.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowPlace&) const = default;
};

struct WindowMemory {
  // The full window's place when it is not maximised, and whether it was.
  std::optional<WindowPlace> full;
  bool full_maximized = false;
  std::optional<WindowPlace> compact;
  bool compact_view = false;
  bool operator==(const WindowMemory&) const = default;
};

}  // namespace pelmora
