#include <cstdlib>

#include "platform/home_folder.hpp"

namespace pelmora {

std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path();
}

}  // namespace pelmora
