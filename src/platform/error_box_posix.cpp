// Programs here always have an error stream, if only a closed one.
#include "platform/error_box.hpp"

namespace pelmora {

void show_error_without_console(const std::string&, const std::string&) {}

}  // namespace pelmora
