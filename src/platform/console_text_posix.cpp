// Console text on Linux: arguments and terminals are UTF-8 already.
#include "platform/console_text.hpp"

namespace pelmora {

std::vector<std::string> program_arguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void use_utf8_console() {}

}  // namespace pelmora
