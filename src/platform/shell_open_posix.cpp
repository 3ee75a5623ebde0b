// Opening an address with xdg-open, started directly (never through a shell) with
// the address as its only argument.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/shell_open.hpp"

extern char** environ;

namespace pelmora {

bool shell_open(std::string_view url) {
  if (!is_web_address(url)) return false;
  std::string program = "xdg-open";
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so no finished child lingers while the window runs.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until the program ends; harmless.
  }
  return true;
}

}  // namespace pelmora
