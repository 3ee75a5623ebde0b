// File replacement through a temporary file, fsync and rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_writes_posix.hpp"
#include "platform/replace_file.hpp"

namespace pelmora {

namespace {

std::string last_error() {
  return std::error_code(errno, std::system_category()).message();
}

}  // namespace

std::optional<std::string> replace_file_contents(const std::filesystem::path& file, std::string_view data) {
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return last_error();

  std::optional<std::string> error;
  if (!posix::write_all(fd, data) || ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temp.c_str(), file.c_str()) != 0) error = last_error();
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  posix::sync_folder(file.parent_path());
  return std::nullopt;
}

}  // namespace pelmora
