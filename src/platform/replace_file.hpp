// Replacing a file's contents so that a crash or a full disk never leaves it half
// written: the new bytes go to a temporary file beside it, which then takes its place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// nullopt on success; otherwise the system's description of the failure, and the
// old file (if any) is untouched. The folder must exist.
std::optional<std::string> replace_file_contents(const std::filesystem::path& file, std::string_view data);

}  // namespace pelmora
