// The state folder on Linux: the XDG base directory for state, kept private.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/state_folder.hpp"

namespace pelmora {

namespace {

std::string errno_text() {
  return std::error_code(errno, std::system_category()).message();
}

// Every missing folder on the way is made 0700: the base directory rules ask for
// it, and the journal holds the pilot's flights.
std::optional<std::string> make_folders(const std::filesystem::path& folder) {
  std::filesystem::path so_far;
  for (const auto& part : folder) {
    so_far /= part;
    if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST) {
      return "Couldn't create the folder " + so_far.string() + ": " + errno_text() + ".";
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> state_home() {
  // The base directory rules ignore a relative path.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / ".local" / "state";
  return std::nullopt;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_state_folder() {
  const auto home = state_home();
  if (!home) return std::unexpected("Neither XDG_STATE_HOME nor HOME names a folder.");
  const std::filesystem::path folder = *home / "Pelmora";
  if (auto problem = make_folders(folder)) return std::unexpected(*problem);
  // A folder left by an earlier run or another program may be open to others.
  if (::chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected("Couldn't make the folder " + folder.string() + " private: " + errno_text() + ".");
  }
  return folder;
}

std::optional<std::string> create_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno_text();
  // An existing file keeps its contents but not a mode that lets others read it.
  const int changed = ::fchmod(fd, 0600);
  const std::string problem = changed != 0 ? errno_text() : std::string();
  ::close(fd);
  if (changed != 0) return problem;
  return std::nullopt;
}

}  // namespace pelmora
