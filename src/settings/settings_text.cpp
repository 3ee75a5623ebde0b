// The settings file's JSON: strict reading, and the pretty layout with fixed key order.
#include "api/flight_plan_json.hpp"
#include "core/json.hpp"
#include "core/text.hpp"
#include "settings/settings.hpp"

namespace pelmora {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool read_text(const Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool read_flag(const Json& obj, const char* key, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

bool read_port(const Json& obj, const char* key, std::uint16_t& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  constexpr std::uint64_t max_port = 65535;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > max_port) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
  }
  // Zero written as "-0" parses as a signed integer; any other negative is out of range.
  if (it->is_number_integer() && it->get<std::int64_t>() == 0) {
    out = 0;
    return true;
  }
  return false;
}

bool read_plan(const Json& obj, const char* key, FlightPlan& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  auto plan = flight_plan_from_json(*it);
  if (!plan) return false;
  out = std::move(*plan);
  return true;
}

// A window a little off screen is fine (the monitors are checked when it opens);
// a size or place beyond any desktop is someone's edit, or a broken file.
constexpr int max_window_coordinate = 100000;
constexpr int max_window_size = 20000;

std::optional<int> window_number(const Json& obj, const char* key, int least, int most) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<std::int64_t>();
  if (v < least || v > most) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<WindowPlace> window_place(const Json& window, const char* key) {
  auto it = window.find(key);
  if (it == window.end() || !it->is_object()) return std::nullopt;
  const auto x = window_number(*it, "X", -max_window_coordinate, max_window_coordinate);
  const auto y = window_number(*it, "Y", -max_window_coordinate, max_window_coordinate);
  const auto width = window_number(*it, "Width", 1, max_window_size);
  const auto height = window_number(*it, "Height", 1, max_window_size);
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowPlace{.x = *x, .y = *y, .width = *width, .height = *height};
}

bool window_flag(const Json& window, const char* key) {
  auto it = window.find(key);
  return it != window.end() && it->is_boolean() && it->get<bool>();
}

// Unlike the other keys, a bad "Window" costs only itself: the pilot's site, key
// and plan are worth more than where the window stood.
WindowMemory read_window(const Json& obj) {
  WindowMemory memory;
  auto it = obj.find("Window");
  if (it == obj.end() || !it->is_object()) return memory;
  memory.full = window_place(*it, "Full");
  memory.full_maximized = window_flag(*it, "FullMaximized");
  memory.compact = window_place(*it, "Compact");
  memory.compact_view = window_flag(*it, "CompactView");
  return memory;
}

nlohmann::ordered_json window_place_json(const WindowPlace& place) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["X"] = place.x;
  j["Y"] = place.y;
  j["Width"] = place.width;
  j["Height"] = place.height;
  return j;
}

nlohmann::ordered_json window_json(const WindowMemory& memory) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["CompactView"] = memory.compact_view;
  if (memory.full) j["Full"] = window_place_json(*memory.full);
  j["FullMaximized"] = memory.full_maximized;
  if (memory.compact) j["Compact"] = window_place_json(*memory.compact);
  return j;
}

// Our file nests two deep; unknown keys may hold a little more. Each level costs
// memory while parsing, so a pile of brackets is refused before it is parsed.
constexpr int max_nesting = 32;

bool nesting_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The fields as stored, the key still in its stored form; nullopt when anything is off.
std::optional<Settings> decode(std::string_view text) {
  if (!nesting_within(text, max_nesting)) return std::nullopt;
  auto json = parse_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  Settings s;
  std::string simulator;
  const bool ok =
      read_text(*json, "SiteUrl", s.SiteUrl) && read_text(*json, "ApiKey", s.ApiKey) &&
      read_text(*json, "Simulator", simulator) && read_text(*json, "XPlaneHost", s.XPlaneHost) &&
      read_port(*json, "XPlanePort", s.XPlanePort) && read_text(*json, "BridgeHost", s.BridgeHost) &&
      read_port(*json, "BridgePort", s.BridgePort) && read_text(*json, "BridgeCode", s.BridgeCode) &&
      read_plan(*json, "LastPlan", s.LastPlan) && read_flag(*json, "TodayOnlyHere", s.TodayOnlyHere) &&
      read_flag(*json, "Notifications", s.Notifications) && read_text(*json, "Theme", s.Theme) &&
      read_flag(*json, "CompactMap", s.CompactMap) && read_flag(*json, "ApiKeyInFile", s.ApiKeyInFile) &&
      read_text(*json, "SimBriefUser", s.SimBriefUser) && read_text(*json, "SimBriefUrl", s.SimBriefUrl);
  if (!ok) return std::nullopt;
  s.Simulator = sim_choice_from_key(simulator);
  s.Window = read_window(*json);
  return s;
}

std::string stored_key(std::string_view key, ApiKeyProtector& protector) {
  const std::string trimmed = trim(key);
  if (trimmed.empty()) return {};
  return protect_api_key(trimmed, protector).value_or(std::string{});
}

}  // namespace

std::optional<Settings> decode_settings_text(std::string_view text, ApiKeyProtector& protector) {
  if (!is_valid_utf8(text)) return std::nullopt;
  while (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  auto settings = decode(text);
  if (!settings) return std::nullopt;
  if (settings->ApiKey.starts_with(protected_key_prefix))
    settings->ApiKey = unprotect_api_key(settings->ApiKey, protector).value_or(std::string{});
  return settings;
}

Settings settings_from_text(std::string_view text, ApiKeyProtector& protector) {
  return decode_settings_text(text, protector).value_or(Settings{});
}

std::string settings_to_text(const Settings& s, ApiKeyProtector& protector) {
  // a blank host stays blank: the link then finds X-Plane by its beacon as well
  std::string host = trim(s.XPlaneHost);
  std::string bridge_host = trim(s.BridgeHost);
  if (bridge_host.empty()) bridge_host = default_bridge_host;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["SiteUrl"] = trim(s.SiteUrl);
  // A key kept in its own file never reaches this one, protected or not.
  j["ApiKey"] = s.ApiKeyInFile ? std::string() : stored_key(s.ApiKey, protector);
  j["Simulator"] = sim_choice_key(s.Simulator);
  j["XPlaneHost"] = host;
  j["XPlanePort"] = s.XPlanePort;
  j["BridgeHost"] = bridge_host;
  j["BridgePort"] = s.BridgePort;
  j["BridgeCode"] = trim(s.BridgeCode);
  j["LastPlan"] = flight_plan_to_json(s.LastPlan);
  j["TodayOnlyHere"] = s.TodayOnlyHere;
  j["Notifications"] = s.Notifications;
  j["Theme"] = s.Theme;
  j["CompactMap"] = s.CompactMap;
  j["ApiKeyInFile"] = s.ApiKeyInFile;
  j["SimBriefUser"] = trim(s.SimBriefUser);
  j["SimBriefUrl"] = trim(s.SimBriefUrl);
  j["Window"] = window_json(s.Window);
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace pelmora
