// The desktop program's window on GLFW and OpenGL 3, and its event loop.
#pragma once

namespace pelmora {

// Opens the window, runs until it closes, and returns the process status. When the
// window cannot be created, writes "Error: {error}" to standard error and fails.
int run_desktop_window();

}  // namespace pelmora
