// The state folder on Windows: the user's local (not roaming) application data,
// whose access list already keeps other users out.
#include <windows.h>

#include "platform/state_folder.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

namespace {

std::optional<std::wstring> environment_value(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), size);
  if (written == 0 || written >= size) return std::nullopt;
  value.resize(written);
  return value;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_state_folder() {
  const auto base = environment_value(L"LOCALAPPDATA");
  if (!base || base->empty()) return std::unexpected("LOCALAPPDATA names no folder.");
  const std::filesystem::path folder = std::filesystem::path(*base) / L"Pelmora";
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) {
      return std::unexpected("Couldn't create the folder " + win32::narrow(folder.wstring()) + ": " +
                             win32::system_message(code) + ".");
    }
  }
  return folder;
}

std::optional<std::string> create_private_file(const std::filesystem::path& file) {
  // The file inherits the folder's access list, which is the user's alone.
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::system_message(GetLastError());
  CloseHandle(h);
  return std::nullopt;
}

}  // namespace pelmora
