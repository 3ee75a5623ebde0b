// UTF-8 and UTF-16 conversions and system messages on Windows.
#include <windows.h>

#include <climits>

#include "core/text.hpp"
#include "platform/win32_text.hpp"

namespace pelmora::win32 {

std::wstring widen(std::string_view text) {
  const std::string valid = sanitize_utf8(text);
  if (valid.empty() || valid.size() > INT_MAX) return {};
  const int size = static_cast<int>(valid.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, valid.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, valid.data(), size, out.data(), length);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX / 4) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string system_message(unsigned long code, const wchar_t* module) {
  wchar_t* buffer = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  HMODULE source = nullptr;
  if (module != nullptr && (source = GetModuleHandleW(module)) != nullptr)
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
  const DWORD length =
      FormatMessageW(flags, source, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) message = trim(narrow(std::wstring_view(buffer, length)));
  if (buffer != nullptr) LocalFree(buffer);
  if (message.empty()) message = "system error " + std::to_string(code);
  return message;
}

}  // namespace pelmora::win32
