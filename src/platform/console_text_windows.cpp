// Console text on Windows: the command line in UTF-16, converted; the console's
// output code page set to UTF-8.
// windows.h first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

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

void use_utf8_console() {
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace pelmora
