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

// The folder itself, never what a link in its place points to: a link to a shared
// folder would otherwise have that folder made private, and the journal written
// where others can reach it. Loose modes of a folder that is the user's own are
// tightened on the folder itself.
std::optional<std::string> check_own_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR)
      return "The folder " + folder.string() +
             " is a link or not a folder; Pelmora keeps its flights only in a "
             "folder of its own.";
    return "Couldn't open the folder " + folder.string() + ": " + errno_text() + ".";
  }
  std::optional<std::string> problem;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = "Couldn't open the folder " + folder.string() + ": " + errno_text() + ".";
  } else if (st.st_uid != ::geteuid()) {
    problem = "The folder " + folder.string() +
              " belongs to another user; Pelmora keeps its flights only in a "
              "folder of its own.";
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    problem = "Couldn't make the folder " + folder.string() + " private: " + errno_text() + ".";
  }
  ::close(fd);
  return problem;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_state_folder() {
  const auto home = state_home();
  if (!home) return std::unexpected("Neither XDG_STATE_HOME nor HOME names a folder.");
  const std::filesystem::path folder = *home / "Pelmora";
  if (auto problem = make_folders(folder)) return std::unexpected(*problem);
  if (auto problem = check_own_folder(folder)) return std::unexpected(*problem);
  return folder;
}

std::optional<std::string> create_private_file(const std::filesystem::path& file) {
  // Not through a link: a link in the file's place would have its target made
  // private, or a file made wherever a dangling one points.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ELOOP ? std::string("it is a link") : errno_text();
  std::optional<std::string> problem;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = errno_text();
  } else if (!S_ISREG(st.st_mode)) {
    problem = "it is not a file";
  } else if (st.st_uid != ::geteuid()) {
    problem = "it belongs to another user";
  } else if (::fchmod(fd, 0600) != 0) {
    // An existing file keeps its contents but not a mode that lets others read it.
    problem = errno_text();
  }
  ::close(fd);
  return problem;
}

}  // namespace pelmora
