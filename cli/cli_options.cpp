// pelmora-cli's command line.
#include "cli_options.hpp"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "core/text.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {

bool is_option_name(std::string_view arg) {
  return arg.starts_with("--");
}

bool is_value(std::string_view arg) {
  return arg.size() < 2 || !is_option_name(arg);
}

// Digits after an optional sign; the sign is returned separately.
std::optional<std::pair<bool, std::string_view>> split_sign(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::pair{negative, text};
}

template <typename Int>
std::optional<Int> parse_integer(std::string_view text) {
  auto parts = split_sign(text);
  if (!parts) return std::nullopt;
  auto [negative, digits] = *parts;
  if (negative && !std::numeric_limits<Int>::is_signed) return std::nullopt;
  // Parse the magnitude wide, then range-check with the sign applied.
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const std::int64_t lowest = std::numeric_limits<Int>::min();
  const std::uint64_t highest = std::numeric_limits<Int>::max();
  if (negative) {
    if (magnitude > static_cast<std::uint64_t>(-lowest)) return std::nullopt;
    return static_cast<Int>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > highest) return std::nullopt;
  return static_cast<Int>(magnitude);
}

// A key is a line of text; a file far longer than that is not a key file, and a
// device that never ends must not fill the memory.
constexpr std::size_t key_file_read_limit = 64 * 1024;
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// Command-line arguments are UTF-8 on every platform.
std::filesystem::path path_from_utf8(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

const std::string* find(const std::map<std::string, std::string>& values, const char* name) {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::optional<ExportOptions> read_export_options(const std::map<std::string, std::string>& values) {
  const auto* id = find(values, "export");
  const auto* format = find(values, "format");
  const auto* out = find(values, "out");
  if (!id || !format || !out || out->empty()) return std::nullopt;
  const auto flight_id = parse_i32(*id);
  const auto track_format = track_format_named(*format);
  if (!flight_id || *flight_id <= 0 || !track_format) return std::nullopt;
  return ExportOptions{.flight_id = *flight_id, .format = *track_format, .out = path_from_utf8(*out)};
}

}  // namespace

std::optional<std::int32_t> parse_i32(std::string_view text) {
  return parse_integer<std::int32_t>(text);
}
std::optional<std::uint16_t> parse_u16(std::string_view text) {
  return parse_integer<std::uint16_t>(text);
}

std::map<std::string, std::string> read_option_values(std::span<const std::string> args) {
  std::map<std::string, std::string> values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!is_option_name(args[i])) continue;
    const std::string name = args[i].substr(2);
    std::string value;
    if (i + 1 < args.size() && is_value(args[i + 1])) value = args[++i];
    values[name] = std::move(value);
  }
  return values;
}

CliInfo requested_info(std::span<const std::string> args) {
  const auto values = read_option_values(args);
  if (values.contains("help")) return CliInfo::help;
  if (values.contains("version")) return CliInfo::version;
  return CliInfo::none;
}

std::optional<CliOptions> read_cli_options(std::span<const std::string> args) {
  const auto values = read_option_values(args);
  if (values.contains("export")) {
    auto exporting = read_export_options(values);
    if (!exporting) return std::nullopt;
    CliOptions o;
    o.export_track = std::move(*exporting);
    return o;
  }
  const auto* site = find(values, "site");
  const auto* key = find(values, "key");
  const auto* key_file = find(values, "key-file");
  const auto* dep = find(values, "dep");
  const auto* arr = find(values, "arr");
  const bool resume = values.contains("resume");
  const auto* simbrief = find(values, "simbrief");
  if (!site || (!key && !key_file) || (!resume && !simbrief && (!dep || !arr))) return std::nullopt;

  CliOptions o;
  o.resume = resume;
  o.site = *site;
  if (key) o.key = *key;
  if (key_file) o.key_file = *key_file;
  o.key_twice = key && key_file;
  if (dep) o.plan.Departure = to_upper_full(*dep);
  if (arr) o.plan.Arrival = to_upper_full(*arr);
  o.plan.Aircraft = "Unknown aircraft";
  if (const auto* v = find(values, "aircraft")) o.plan.Aircraft = *v;
  if (const auto* v = find(values, "flight")) o.plan.FlightNumber = *v;
  if (const auto* v = find(values, "pax")) o.plan.Pax = parse_i32(*v).value_or(0);
  if (const auto* v = find(values, "cargo")) {
    o.plan.Cargo = true;
    o.plan.CargoKg = parse_i32(*v).value_or(0);
  }
  if (const auto* v = find(values, "minutes")) o.plan.PlannedMinutes = parse_i32(*v);
  if (const auto* v = find(values, "sim")) o.sim_key = *v;
  if (const auto* v = find(values, "xplane-host")) o.xplane_host = *v;
  if (const auto* v = find(values, "xplane-port"))
    o.xplane_port = parse_u16(*v).value_or(default_xplane_port);
  if (const auto* v = find(values, "bridge-host")) o.bridge_host = *v;
  if (const auto* v = find(values, "bridge-port"))
    o.bridge_port = parse_u16(*v).value_or(default_bridge_port);
  if (const auto* v = find(values, "bridge-code")) o.bridge_code = *v;
  if (simbrief && !resume) {
    o.simbrief_user = *simbrief;
    if (const auto* v = find(values, "simbrief-url")) o.simbrief_url = *v;
    // What the pilot typed wins over the OFP.
    o.from_ofp = OfpFields{.flight_number = !values.contains("flight"),
                           .departure = !dep,
                           .arrival = !arr,
                           .aircraft = !values.contains("aircraft"),
                           .load = !values.contains("pax") && !values.contains("cargo"),
                           .minutes = !values.contains("minutes")};
  }
  return o;
}

std::expected<std::string, std::string> read_key_file(const std::string& file) {
  const auto cannot_read = [&file](int error) {
    return std::unexpected("Can't read the API key file " + file + ": " +
                           std::error_code(error, std::generic_category()).message() + ".");
  };
  errno = 0;
  std::ifstream in(path_from_utf8(file), std::ios::binary);
  if (!in) return cannot_read(errno != 0 ? errno : EACCES);
  std::string text(key_file_read_limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return cannot_read(errno != 0 ? errno : EIO);
  text.resize(static_cast<std::size_t>(in.gcount()));
  text = text.substr(0, text.find('\n'));
  // Notepad starts a UTF-8 file with a byte-order mark.
  if (text.starts_with(utf8_byte_order_mark)) text.erase(0, utf8_byte_order_mark.size());
  std::string key = trim(text);
  if (key.empty()) return std::unexpected("The API key file " + file + " is empty.");
  return key;
}

}  // namespace pelmora
