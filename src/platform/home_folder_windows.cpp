#include <cstdlib>

#include "platform/home_folder.hpp"

namespace pelmora {

// Read wide: a user name outside the ANSI code page stays whole.
std::filesystem::path home_folder() {
  const wchar_t* profile = _wgetenv(L"USERPROFILE");
  return profile && *profile ? std::filesystem::path(profile) : std::filesystem::path();
}

}  // namespace pelmora
