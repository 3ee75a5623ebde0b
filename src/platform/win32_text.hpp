// Text at the edge of the Windows API: UTF-8 inside the program, UTF-16 for the
// system, and the system's own messages for its error codes.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

// The system's message for an error code, without the trailing line break; the
// module, when given, supplies messages of its own (WinHTTP's, for instance).
std::string system_message(unsigned long code, const wchar_t* module = nullptr);

}  // namespace pelmora::win32
