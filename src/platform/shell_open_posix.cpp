// Opening an address with xdg-open, started directly (never through a shell) with
// the address as its only argument.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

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
  // xdg-open says by its exit status whether it found something to open the
  // address with; without a desktop it may run the browser itself and only
  // return when that ends, which is why callers keep this off their UI thread.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pelmora
