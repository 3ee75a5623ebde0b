// Writing a document where the pilot named it, the way trusted tools do: into the
// file the name stands for. A link leads to its target, a file keeps its mode, its
// owner and its other names, a device or a pipe gets the bytes written to it; a
// regular file is never left half written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// nullopt on success; otherwise what stood in the way, as a short phrase that reads
// after "Couldn't write FILE: " ("it is a folder", "the folder … doesn't exist", or
// the system's description of the failure). On failure a file that was there still
// holds what it held.
std::optional<std::string> write_into_file(const std::filesystem::path& file, std::string_view data);

}  // namespace pelmora
