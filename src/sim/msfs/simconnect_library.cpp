// Library search order: next to the program, the SDK folders named by the
// environment, the SDK's usual install folders, then (on Windows) the system's
// search without the current folder. Every place is an absolute path: a relative
// one would be looked up from the current folder, where anyone could have put a
// library of that name.
#include "sim/msfs/simconnect_library.hpp"

#include <array>
#include <cstdlib>

namespace pelmora {

namespace {

constexpr const char* library_name = "SimConnect.dll";

std::filesystem::path in_sdk(const std::filesystem::path& sdk) {
  return sdk / "SimConnect SDK" / "lib" / library_name;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

template <typename Fn>
bool bind_one(const DynamicLibrary& library, const char* name, Fn& slot, std::string& error) {
  auto address = library.symbol(name);
  if (!address) {
    error = address.error();
    return false;
  }
  slot = reinterpret_cast<Fn>(*address);
  return true;
}

}  // namespace

SimConnectSearch current_simconnect_search() {
  return {executable_folder(), environment("MSFS_SDK"), environment("MSFS2024_SDK")};
}

std::vector<std::filesystem::path> simconnect_candidates(const SimConnectSearch& search) {
  static constexpr std::array<const char*, 4> usual_sdk_folders = {"C:\\MSFS SDK", "C:\\MSFS 2024 SDK",
                                                                   "C:\\Program Files\\MSFS SDK",
                                                                   "C:\\Program Files (x86)\\MSFS SDK"};

  std::vector<std::filesystem::path> candidates;
  auto add = [&](const std::filesystem::path& candidate) {
    // The usual folders are Windows paths, which are relative anywhere else.
    if (candidate.is_absolute()) candidates.push_back(candidate);
  };
  if (search.executable_folder) add(*search.executable_folder / library_name);
  if (search.msfs_sdk) add(in_sdk(*search.msfs_sdk));
  if (search.msfs2024_sdk) add(in_sdk(*search.msfs2024_sdk));
  for (const char* folder : usual_sdk_folders) add(in_sdk(folder));
  return candidates;
}

std::optional<DynamicLibrary> load_simconnect(const SimConnectSearch& search) {
  for (const auto& candidate : simconnect_candidates(search)) {
    if (!path_exists(candidate)) continue;
    if (auto library = DynamicLibrary::load(candidate)) return library;
  }
  return DynamicLibrary::load_from_system_folders(library_name);
}

std::expected<simconnect::Api, std::string> bind_simconnect(const DynamicLibrary& library) {
  const auto& names = simconnect::entry_point_names;
  simconnect::Api api;
  std::string error;
  const bool bound = bind_one(library, names[0], api.open, error) &&
                     bind_one(library, names[1], api.add_to_data_definition, error) &&
                     bind_one(library, names[2], api.request_data_on_sim_object, error) &&
                     bind_one(library, names[3], api.get_next_dispatch, error) &&
                     bind_one(library, names[4], api.subscribe_to_system_event, error) &&
                     bind_one(library, names[5], api.close, error) &&
                     bind_one(library, names[6], api.get_last_sent_packet_id, error);
  if (!bound) return std::unexpected(error);
  return api;
}

}  // namespace pelmora
