// File replacement on Windows: a temporary file beside the target, flushed to disk,
// then moved over it in one step.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/replace_file.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

namespace {

std::string last_error() {
  return win32::system_message(GetLastError());
}

// Unique within the process; the process id keeps two running copies apart.
std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = file;
  temp += L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(counter++) + L".tmp";
  return temp;
}

bool write_all(HANDLE handle, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::optional<std::string> replace_file_contents(const std::filesystem::path& file, std::string_view data) {
  const std::filesystem::path temp = temporary_beside(file);
  HANDLE handle =
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();

  std::optional<std::string> error;
  if (!write_all(handle, data) || !FlushFileBuffers(handle)) error = last_error();
  if (!CloseHandle(handle) && !error) error = last_error();
  if (!error && !MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = last_error();
  if (error) DeleteFileW(temp.c_str());
  return error;
}

}  // namespace pelmora
