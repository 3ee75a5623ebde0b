// Writing into the named file on Linux: a lone regular file gets a complete
// temporary beside it renamed over it, with the old file's mode and owner; one with
// other names (or an owner this process can't give) is written in place into space
// reserved first; a new file is created as any program's; anything else that isn't
// a folder is opened and written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_writes_posix.hpp"
#include "platform/write_into_file.hpp"

namespace pelmora {

namespace {

constexpr int max_link_hops = 40;

std::string error_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

std::string last_error() {
  return error_text(errno);
}

// The name a chain of links ends at, even when that file doesn't exist yet, as
// `open` with O_CREAT would create it.
std::optional<std::filesystem::path> link_target(std::filesystem::path file) {
  for (int hop = 0; hop < max_link_hops; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return file;
    const auto to = std::filesystem::read_symlink(file, ec);
    if (ec) return std::nullopt;
    file = to.is_absolute() ? to : file.parent_path() / to;
  }
  return std::nullopt;
}

// Created with the mode the process's umask gives, as any program's new file; one
// that can't be written whole is taken away again.
std::optional<std::string> create_new(const std::filesystem::path& file, std::string_view data) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return last_error();
  std::optional<std::string> error;
  if (!posix::write_all(fd, data) || ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (error) {
    ::unlink(file.c_str());
    return error;
  }
  posix::sync_folder(file.parent_path());
  return std::nullopt;
}

// A complete copy beside `file`, then renamed over it with the mode and owner the
// file had.
std::optional<std::string> replace_whole(const std::filesystem::path& file, std::string_view data,
                                         const struct stat& like) {
  return posix::replace_through_temporary(file, data, [&like](int fd) {
    if (::fchmod(fd, like.st_mode & 07777) != 0) return false;
    const bool same_owner = like.st_uid == ::geteuid() && like.st_gid == ::getegid();
    return same_owner || ::fchown(fd, like.st_uid, like.st_gid) == 0;
  });
}

// Into the file itself, keeping its inode and so its other names. The space is
// reserved before the first byte changes, so a full disk leaves the old content.
std::optional<std::string> write_in_place(const std::filesystem::path& file, std::string_view data) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return last_error();
  std::optional<std::string> error;
  const auto size = static_cast<off_t>(data.size());
  if (const int r = ::posix_fallocate(fd, 0, size); r != 0 && r != EOPNOTSUPP && r != EINVAL)
    error = error_text(r);
  if (!error && (!posix::write_all(fd, data) || ::ftruncate(fd, size) != 0 || ::fsync(fd) != 0))
    error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

// Whether a rename would give the file back as it was: its only name, and a mode
// and owner this process can set on the copy.
bool replaceable(const struct stat& st) {
  if (st.st_nlink != 1) return false;
  return ::geteuid() == 0 || (st.st_uid == ::geteuid() && st.st_gid == ::getegid());
}

std::optional<std::string> write_regular(const std::filesystem::path& file, const struct stat& st,
                                         std::string_view data) {
  // Renaming over a file needs only the folder's permission; the file's own says
  // whether it may be written.
  if (::access(file.c_str(), W_OK) != 0) return last_error();
  if (replaceable(st)) return replace_whole(file, data, st);
  return write_in_place(file, data);
}

std::optional<std::string> write_other(const std::filesystem::path& file, std::string_view data) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return last_error();
  std::optional<std::string> error;
  if (!posix::write_all(fd, data)) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

}  // namespace

std::optional<std::string> write_into_file(const std::filesystem::path& named, std::string_view data) {
  const auto file = link_target(named);
  if (!file) return error_text(ELOOP);
  struct stat st {};
  if (::stat(file->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISREG(st.st_mode)) return write_regular(*file, st, data);
    return write_other(*file, data);
  }
  if (errno != ENOENT) return last_error();
  const auto folder = file->parent_path().empty() ? std::filesystem::path(".") : file->parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return "the folder " + folder.string() + " doesn't exist";
  return create_new(*file, data);
}

}  // namespace pelmora
