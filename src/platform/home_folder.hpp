// The user's own folder, where a file the pilot saves goes unless they say otherwise.
#pragma once

#include <filesystem>

namespace pelmora {

// $HOME on Linux, %USERPROFILE% on Windows; empty when unset.
std::filesystem::path home_folder();

}  // namespace pelmora
