// The desktop program's remembered settings and where they live.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/records.hpp"
#include "api/simbrief_client.hpp"
#include "settings/api_key_protection.hpp"
#include "settings/window_memory.hpp"
#include "sim/sim_choice.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {

inline constexpr std::string_view default_site_url = "https://pelmora-va.example";

// In memory the key is plain text and the simulator a choice; only the file holds
// the protected key and the simulator's key text. Field names are the file's keys.
struct Settings {
  std::string SiteUrl{default_site_url};
  std::string ApiKey;
  SimChoice Simulator = SimChoice::Auto;
  std::string XPlaneHost{default_xplane_host};
  std::uint16_t XPlanePort = default_xplane_port;
  // Where the MSFS bridge runs: this computer, or the simulator PC beside it.
  std::string BridgeHost{default_bridge_host};
  std::uint16_t BridgePort = default_bridge_port;
  // The pairing code the bridge shows when it runs on another PC. It only lets
  // that bridge in on the home network, so it is kept as typed, not protected
  // like the API key, and never written to the log.
  std::string BridgeCode;
  FlightPlan LastPlan;
  bool TodayOnlyHere = false;
  // Touchdown, filing and a lasting site outage shown by the desktop too.
  bool Notifications = true;
  // "system" (follow the desktop), "light" or "dark"; any other word counts as "system".
  std::string Theme{"system"};
  // The compact view shows a small map under the "Now" box.
  bool CompactMap = false;
  // Where no keyring can protect the key, the pilot may keep it in a file of its own
  // beside the settings, readable by the pilot alone; "ApiKey" then stays empty.
  bool ApiKeyInFile = false;
  // The pilot's SimBrief user, a Navigraph alias or the numeric pilot ID; no secret,
  // it only names whose latest OFP to load. The fetcher's address is SimBrief's own
  // unless a test points it elsewhere.
  std::string SimBriefUser;
  std::string SimBriefUrl{default_simbrief_url};
  // Read leniently: a place that makes no sense is forgotten, the rest of the file kept.
  WindowMemory Window;
  bool operator==(const Settings&) const = default;
};

// What the simulator links are built from.
inline LinkSettings link_settings(const Settings& settings) {
  return {.xplane_host = settings.XPlaneHost,
          .xplane_port = settings.XPlanePort,
          .bridge_host = settings.BridgeHost,
          .bridge_port = settings.BridgePort,
          .bridge_code = settings.BridgeCode};
}

// The value of an environment variable, nullopt when it is not set (set but empty
// counts as set).
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> process_env(const char* name);

// {APPDATA | XDG_CONFIG_HOME | HOME/.config | .}/Pelmora/settings.json. No side effects.
std::filesystem::path settings_path(const EnvLookup& env = process_env);

// The file that holds the key when ApiKeyInFile: "api-key" beside the settings file.
std::filesystem::path api_key_file_path(const std::filesystem::path& settings_file);

// Never fails: a missing, unreadable or malformed file gives the defaults; a
// protected key that cannot be opened gives an empty key.
Settings load_settings();
Settings load_settings(const std::filesystem::path& file, ApiKeyProtector& protector);

// What the program starts with: the settings, and a line for the log when a file
// was there but could not be used.
struct LoadedSettings {
  Settings settings;
  std::optional<std::string> notice;
};

// As load_settings, except that a file that is there but cannot be used is first
// moved aside to "settings.json.bad" (replacing an older one): the next save would
// otherwise overwrite what the pilot may want back. A missing file is a first start.
LoadedSettings load_settings_keeping_bad();
LoadedSettings load_settings_keeping_bad(const std::filesystem::path& file, ApiKeyProtector& protector);

// nullopt when saved; otherwise "Couldn't save settings: {e}" for the log. A key
// that cannot be protected is left out of the file, never written in the clear;
// with ApiKeyInFile it goes to the key file (mode 0600 on Linux) instead, which is
// removed otherwise.
std::optional<std::string> save_settings(const Settings& settings);
std::optional<std::string> save_settings(const Settings& settings, const std::filesystem::path& file,
                                         ApiKeyProtector& protector);

// The file's text, without any file access.
Settings settings_from_text(std::string_view text, ApiKeyProtector& protector);
// nullopt when the text is not a settings file (the defaults of settings_from_text).
std::optional<Settings> decode_settings_text(std::string_view text, ApiKeyProtector& protector);
std::string settings_to_text(const Settings& settings, ApiKeyProtector& protector);

}  // namespace pelmora
