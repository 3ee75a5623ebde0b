// Writing a whole buffer to a file descriptor and making a rename durable: shared
// by the Linux files that replace or write files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pelmora::posix {

// False with errno set when a write fails; interrupted writes go on.
inline bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A rename lives in the folder; without this a power cut may forget it.
inline void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The data written whole to a temporary beside `file`, which then takes its place;
// `prepare` may set the temporary's mode and owner first (false with errno set to
// give up). nullopt on success, else the system's description; on failure the old
// file is untouched and the temporary gone.
template <typename Prepare>
std::optional<std::string> replace_through_temporary(const std::filesystem::path& file, std::string_view data,
                                                     Prepare prepare) {
  const auto error_now = [] { return std::error_code(errno, std::system_category()).message(); };
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return error_now();
  std::optional<std::string> error;
  if (!prepare(fd) || !write_all(fd, data) || ::fsync(fd) != 0) error = error_now();
  if (::close(fd) != 0 && !error) error = error_now();
  if (!error && ::rename(temp.c_str(), file.c_str()) != 0) error = error_now();
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  sync_folder(file.parent_path());
  return std::nullopt;
}

}  // namespace pelmora::posix
