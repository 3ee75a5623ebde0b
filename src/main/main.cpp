// pelmora: the desktop program.
#include <cstdio>
#include <cstdlib>

#include "main/glfw_shell.hpp"
#include "platform/file_size_signal.hpp"

int main() {
  pelmora::write_past_file_size_limit_fails();
  const int status = pelmora::run_desktop_window();
  // Site jobs run on detached threads and may still be inside a request; leaving
  // without running the library clean-ups keeps them from racing a half-torn-down
  // process. Everything worth keeping is saved by now.
  std::fflush(nullptr);
  std::_Exit(status);
}
