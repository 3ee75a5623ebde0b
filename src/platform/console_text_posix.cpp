// Console text on Linux: arguments and terminals are UTF-8 already.
#include <cstring>

#include "platform/console_text.hpp"

namespace pelmora {

std::vector<std::string> program_arguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void hide_option_value(int argc, char** argv, const char* option) {
  // The kernel shows the process list from these very bytes.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], option) != 0) continue;
    std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
  }
}

void use_utf8_console() {}

}  // namespace pelmora
