// LockFileEx on Windows, on a byte far past the process id so the id stays
// readable; the file goes when its last handle closes, a crash included.
#include <windows.h>

#include <charconv>
#include <string>

#include "platform/file_lock.hpp"
#include "platform/win32_text.hpp"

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
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The name itself is opened, a link included, so that what it leads to is
    // never touched (nor deleted on close).
    HANDLE handle = CreateFileW(
        file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return std::unexpected(LockHeld{.pid = std::nullopt, .problem = win32::system_message(GetLastError())});
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks != 1) {
      // Not a lock file of its own: the name goes with the handle, and a file is
      // made in its place.
      CloseHandle(handle);
      continue;
    }
    if (!lock(handle)) {
      const DWORD why = GetLastError();
      const auto pid = why == ERROR_LOCK_VIOLATION ? holder_pid(handle) : std::nullopt;
      CloseHandle(handle);
      if (why != ERROR_LOCK_VIOLATION)
        return std::unexpected(LockHeld{.pid = std::nullopt, .problem = win32::system_message(why)});
      return std::unexpected(LockHeld{pid, std::nullopt});
    }
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(handle);
    WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    return FileLock(std::make_unique<Handle>(Handle{handle}));
  }
  return std::unexpected(LockHeld{.pid = std::nullopt, .problem = "it isn't a file Pelmora can lock"});
}

void FileLock::release_and_remove() {
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_->file);
  handle_->file = INVALID_HANDLE_VALUE;
}

}  // namespace pelmora
