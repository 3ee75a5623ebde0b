// Finding SimConnect.dll in the places pilots usually have it, and binding the
// entry points this program calls.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynlib.hpp"
#include "sim/msfs/simconnect_api.hpp"

namespace pelmora {

struct SimConnectSearch {
  std::optional<std::filesystem::path> executable_folder;
  std::optional<std::string> msfs_sdk;      // MSFS_SDK, when set
  std::optional<std::string> msfs2024_sdk;  // MSFS2024_SDK, when set
};

// What the running program sees: its own folder and the environment.
SimConnectSearch current_simconnect_search();

// Absolute paths to try in order (relative ones are left out); the bare name comes
// after all of them.
std::vector<std::filesystem::path> simconnect_candidates(const SimConnectSearch& search);

// The first candidate that exists and loads, else the bare name by the system's
// search where it leaves out the current folder (on Windows only).
std::optional<DynamicLibrary> load_simconnect(const SimConnectSearch& search);

// All six entry points, or the loader's text for the first one missing.
std::expected<simconnect::Api, std::string> bind_simconnect(const DynamicLibrary& library);

}  // namespace pelmora
