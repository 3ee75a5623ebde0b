// The per-user folder for what the program keeps between runs that is not a
// setting (the flight journal), and files in it that only the user may read.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmora {

// $XDG_STATE_HOME/Pelmora (default ~/.local/state/Pelmora) on Linux,
// %LOCALAPPDATA%\Pelmora on Windows; created on the way, private to the user (0700
// on Linux). The error is a sentence for the log.
std::expected<std::filesystem::path, std::string> user_state_folder();

// Creates `file` empty, readable and writable by the user alone (0600 on Linux),
// unless it exists. nullopt on success, else the system's description.
std::optional<std::string> create_private_file(const std::filesystem::path& file);

}  // namespace pelmora
