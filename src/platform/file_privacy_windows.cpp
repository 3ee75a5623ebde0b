// Files under the user's profile are the user's unless shared on purpose.
#include "platform/file_privacy.hpp"

namespace pelmora {

bool others_may_read(const std::filesystem::path&) {
  return false;
}

}  // namespace pelmora
