// Opening an address on Windows through the shell's "open" verb.
// windows.h first: the other system headers build on it.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/shell_open.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

bool shell_open(std::string_view url) {
  if (!is_web_address(url)) return false;
  // The verb may be served by a shell extension through COM, and callers run this
  // on a thread of its own that has not set COM up yet.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring address = win32::widen(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  // Values above 32 mean success.
  return result > 32;
}

}  // namespace pelmora
