// Whether a file holding a secret is the user's alone.
#pragma once

#include <filesystem>

namespace pelmora {

// True when users other than the owner may read the file (Linux: any group or
// other permission bit). Windows keeps a user's files private by default: false.
bool others_may_read(const std::filesystem::path& file);

}  // namespace pelmora
