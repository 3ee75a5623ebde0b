// flock on Linux: held by the open file, so a second FileLock of the same program
// conflicts too, and dropped by the kernel when the process dies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "platform/file_lock.hpp"

namespace pelmora {

struct FileLock::Handle {
  int fd = -1;
  std::filesystem::path file;
};

namespace {

constexpr int max_attempts = 8;

std::optional<std::int64_t> read_pid(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  std::int64_t pid = 0;
  const auto [end, ec] = std::from_chars(text, text + n, pid);
  if (ec != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

bool process_alive(std::int64_t pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The holder writes its number just after it took the lock, over the number of a
// holder before it that may have died: a moment's wait gives the living one.
std::optional<std::int64_t> holder_pid(int fd) {
  std::optional<std::int64_t> pid;
  for (int look = 0; look < 50; ++look) {
    pid = read_pid(fd);
    if (pid && process_alive(*pid)) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid;
}

// The lock is on what the name stood for when it was opened; a holder that gave up
// and removed the file in between leaves a lock on nothing.
bool still_named(int fd, const std::filesystem::path& file) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// A file of this name alone, as a holder makes it: a pipe or a device would block
// or mean something else, and a file with other names is another file, whose
// contents writing the process id would destroy.
bool own_lock_file(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

FileLock::~FileLock() {
  if (handle_ && handle_->fd >= 0) ::close(handle_->fd);
}

std::expected<FileLock, LockHeld> FileLock::take(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A link in the file's place is nobody's lock: no holder opens through one.
      if (errno == ELOOP && ::unlink(file.c_str()) == 0) continue;
      return std::unexpected(LockHeld{.pid = std::nullopt, .problem = std::strerror(errno)});
    }
    if (!own_lock_file(fd)) {
      ::close(fd);
      if (::unlink(file.c_str()) == 0 || errno == ENOENT) continue;
      return std::unexpected(LockHeld{.pid = std::nullopt, .problem = "it isn't a file Pelmora can lock"});
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      const auto pid = why == EWOULDBLOCK ? holder_pid(fd) : std::nullopt;
      ::close(fd);
      if (why != EWOULDBLOCK)
        return std::unexpected(LockHeld{.pid = std::nullopt, .problem = std::strerror(why)});
      return std::unexpected(LockHeld{pid, std::nullopt});
    }
    if (!still_named(fd, file)) {
      ::close(fd);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, pid.data(), pid.size(), 0);
    return FileLock(std::make_unique<Handle>(Handle{fd, file}));
  }
  return std::unexpected(LockHeld{.pid = std::nullopt, .problem = "it kept being replaced"});
}

void FileLock::release_and_remove() {
  if (!handle_ || handle_->fd < 0) return;
  // Removed while still held, so nobody takes a lock on a file about to go.
  ::unlink(handle_->file.c_str());
  ::close(handle_->fd);
  handle_->fd = -1;
}

}  // namespace pelmora
