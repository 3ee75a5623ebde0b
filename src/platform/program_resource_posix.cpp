// Programs here carry no resources.
#include "platform/program_resource.hpp"

namespace pelmora {

std::span<const std::byte> program_resource(const std::string&) {
  return {};
}

}  // namespace pelmora
