// A GUI-subsystem program started from Explorer has no standard handles.
#include "platform/error_box.hpp"

#include <windows.h>

#include "platform/win32_text.hpp"

namespace pelmora {

void show_error_without_console(const std::string& title, const std::string& text) {
  const HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  if (error_stream != nullptr && error_stream != INVALID_HANDLE_VALUE) return;
  MessageBoxW(nullptr, win32::widen(text).c_str(), win32::widen(title).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace pelmora
