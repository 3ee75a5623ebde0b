// Console text on Windows: the command line in UTF-16, converted; the console's
// output code page set to UTF-8.
// windows.h first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/console_text.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win32::narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void hide_option_value(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], option) != 0) continue;
    std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
  }
  // Other programs read the command line from the process's own block, the one
  // GetCommandLineW points into: the value after the option is overwritten there.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  const std::wstring wide_option = win32::widen(option);
  wchar_t* line = GetCommandLineW();
  wchar_t* from = line;
  for (int i = 1; i + 1 < count; ++i) {
    if (wide_option != wide[i]) continue;
    const std::wstring value = wide[i + 1];
    if (value.empty()) continue;
    wchar_t* at = std::wcsstr(from, value.c_str());
    if (at == nullptr) continue;
    std::wmemset(at, L'x', value.size());
    from = at + value.size();
  }
  LocalFree(wide);
}

void use_utf8_console() {
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace pelmora
