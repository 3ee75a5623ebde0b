// LockFileEx on Windows, on a byte far past the process id so the id stays
// readable; the file goes when its last handle closes, a crash included.
#include <windows.h>

#include <charconv>
#include <string>

#include "platform/file_lock.hpp"

namespace pelmora {

struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

constexpr DWORD lock_offset_high = 1;  // 4 GiB in: never part of the text

std::optional<std::int64_t> read_pid(HANDLE file) {
  char text[32] = {};
  DWORD n = 0;
  OVERLAPPED at{};
  if (!ReadFile(file, text, sizeof text - 1, &n, &at) || n == 0) return std::nullopt;
  std::int64_t pid = 0;
  const auto [end, ec] = std::from_chars(text, text + n, pid);
  if (ec != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

// The holder writes its number just after it took the lock.
std::optional<std::int64_t> holder_pid(HANDLE file) {
  for (int look = 0; look < 50; ++look) {
    if (auto pid = read_pid(file)) return pid;
    Sleep(10);
  }
  return std::nullopt;
}

bool lock(HANDLE file) {
  OVERLAPPED at{};
  at.OffsetHigh = lock_offset_high;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

FileLock::~FileLock() {
  if (handle_ && handle_->file != INVALID_HANDLE_VALUE) CloseHandle(handle_->file);
}

std::expected<FileLock, LockHeld> FileLock::take(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(LockHeld{});
  if (!lock(handle)) {
    const auto pid = holder_pid(handle);
    CloseHandle(handle);
    return std::unexpected(LockHeld{pid});
  }
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
  DWORD written = 0;
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(handle);
  WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  return FileLock(std::make_unique<Handle>(Handle{handle}));
}

void FileLock::release_and_remove() {
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_->file);
  handle_->file = INVALID_HANDLE_VALUE;
}

}  // namespace pelmora
