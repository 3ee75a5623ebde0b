// File replacement through a temporary file, fsync and rename.
#include "platform/file_writes_posix.hpp"
#include "platform/replace_file.hpp"

namespace pelmora {

std::optional<std::string> replace_file_contents(const std::filesystem::path& file, std::string_view data) {
  return posix::replace_through_temporary(file, data, [](int) { return true; });
}

}  // namespace pelmora
