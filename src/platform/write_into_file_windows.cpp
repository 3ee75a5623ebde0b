// Writing into the named file on Windows: a file is replaced whole through a
// temporary beside it (links are rare there and the move keeps the name), a device
// such as NUL is opened and written, and a folder is refused.
#include <windows.h>

#include <algorithm>

#include "platform/replace_file.hpp"
#include "platform/win32_text.hpp"
#include "platform/write_into_file.hpp"

namespace pelmora {

namespace {

std::optional<std::string> write_device(const std::filesystem::path& file, std::string_view data) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::system_message(GetLastError());
  std::optional<std::string> error;
  while (!data.empty() && !error) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), chunk, &written, nullptr) || written == 0)
      error = win32::system_message(GetLastError());
    data.remove_prefix(written);
  }
  CloseHandle(handle);
  return error;
}

}  // namespace

std::optional<std::string> write_into_file(const std::filesystem::path& file, std::string_view data) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return write_device(file, data);
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  if (!std::filesystem::is_directory(folder, ec)) return "the folder " + folder.string() + " doesn't exist";
  return replace_file_contents(file, data);
}

}  // namespace pelmora
