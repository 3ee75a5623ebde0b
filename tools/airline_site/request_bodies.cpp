// Strict reading of what clients send; the first bad field names the refusal.
#include "request_bodies.hpp"

#include <limits>

#include "core/numbers.hpp"
#include "holds/hold_folder.hpp"
#include "site_data.hpp"

namespace pelmora::airline_site {
namespace {

constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t longest_text = 200;
constexpr std::int64_t last_unix_second = 253'402'300'799;  // 9999-12-31 23:59:59 UTC

enum class Need { required, optional };  // optional: absent or null

// Reads the fields of one JSON object and keeps the first complaint.
class FieldReader {
 public:
  FieldReader(const Json& object, std::string prefix) : object_(object), prefix_(std::move(prefix)) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // An empty text is no complaint, so a nested reader's error() can be passed on as is.
  void fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
  }

  std::optional<std::int64_t> integer(const char* key, Need need, std::int64_t min, std::int64_t max) {
    const Json* value = find(key, need);
    if (value == nullptr) return std::nullopt;
    if (!value->is_number_integer()) return complain(key, "a whole number");
    std::int64_t number = 0;
    if (value->is_number_unsigned()) {
      const auto raw = value->get<std::uint64_t>();
      if (raw > static_cast<std::uint64_t>(i64_max)) return out_of_range(key);
      number = static_cast<std::int64_t>(raw);
    } else {
      number = value->get<std::int64_t>();
    }
    if (number < min || number > max) return out_of_range(key);
    return number;
  }

  std::int32_t int32(const char* key, Need need, std::int64_t min = i32_min, std::int64_t max = i32_max) {
    return static_cast<std::int32_t>(integer(key, need, min, max).value_or(0));
  }

  std::optional<std::int32_t> optional_int32(const char* key, std::int64_t min = i32_min,
                                             std::int64_t max = i32_max) {
    const auto number = integer(key, Need::optional, min, max);
    if (!number) return std::nullopt;
    return static_cast<std::int32_t>(*number);
  }

  std::optional<double> number(const char* key, Need need, double min = -std::numeric_limits<double>::max(),
                               double max = std::numeric_limits<double>::max()) {
    const Json* value = find(key, need);
    if (value == nullptr) return std::nullopt;
    if (!value->is_number()) return complain(key, "a number");
    const double number = value->get<double>();
    if (number < min || number > max) return out_of_range(key);
    return number;
  }

  std::optional<std::string> text(const char* key, Need need, std::size_t max_length = longest_text) {
    const Json* value = find(key, need);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) return complain(key, "text");
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > max_length) {
      fail("\"" + prefix_ + key + "\" is too long.");
      return std::nullopt;
    }
    return text;
  }

  std::optional<bool> flag(const char* key, Need need) {
    const Json* value = find(key, need);
    if (value == nullptr) return std::nullopt;
    if (!value->is_boolean()) return complain(key, "true or false");
    return value->get<bool>();
  }

  const Json* object(const char* key, Need need) {
    const Json* value = find(key, need);
    if (value != nullptr && !value->is_object()) {
      complain(key, "an object");
      return nullptr;
    }
    return value;
  }

  const Json* array(const char* key, Need need) {
    const Json* value = find(key, need);
    if (value != nullptr && !value->is_array()) {
      complain(key, "a list");
      return nullptr;
    }
    return value;
  }

  std::string path(const char* key) const { return prefix_ + key; }

 private:
  const Json* find(const char* key, Need need) {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) {
      if (need == Need::required) fail("Missing \"" + prefix_ + key + "\".");
      return nullptr;
    }
    return &*it;
  }

  std::nullopt_t complain(const char* key, const char* kind) {
    fail("\"" + prefix_ + key + "\" must be " + kind + ".");
    return std::nullopt;
  }

  std::nullopt_t out_of_range(const char* key) {
    fail("\"" + prefix_ + key + "\" is out of range.");
    return std::nullopt;
  }

  const Json& object_;
  std::string prefix_;
  std::string error_;
};

constexpr const char* not_an_object = "The request body must be a JSON object.";

std::string airport_code(FieldReader& fields, const char* key) {
  constexpr std::size_t longest_code = 8;
  const auto raw = fields.text(key, Need::required);
  if (!raw) return {};
  auto code = normalize_icao(*raw);
  if (code.empty() || code.size() > longest_code)
    fields.fail("\"" + fields.path(key) + "\" must be an airport code.");
  return code;
}

std::expected<std::vector<TrackPoint>, std::string> read_points(const Json& list, const std::string& name) {
  std::vector<TrackPoint> points;
  points.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string prefix = name + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) return std::unexpected("\"" + prefix + "\" must be an object.");
    FieldReader fields(list[i], prefix + ".");
    TrackPoint point;
    point.t = fields.integer("t", Need::required, i64_min, i64_max).value_or(0);
    point.lat = fields.number("lat", Need::optional, -90.0, 90.0);
    point.lon = fields.number("lon", Need::optional, -180.0, 180.0);
    point.alt_ft = fields.int32("alt_ft", Need::required);
    point.gs_kts = fields.int32("gs_kts", Need::required);
    point.ias_kts = fields.int32("ias_kts", Need::required);
    point.vs_fpm = fields.int32("vs_fpm", Need::required);
    point.hdg = fields.int32("hdg", Need::required, 0, 359);
    point.phase = fields.text("phase", Need::required, 32).value_or("");
    point.on_ground = fields.flag("on_ground", Need::required).value_or(false);
    if (!fields.ok()) return std::unexpected(fields.error());
    points.push_back(std::move(point));
  }
  return points;
}

RuleFlags read_flags(FieldReader& fields) {
  RuleFlags flags;
  flags.slew_used = fields.flag("slew_used", Need::required).value_or(false);
  flags.max_sim_rate = fields.number("max_sim_rate", Need::required).value_or(1.0);
  flags.sim_rate_seconds = fields.int32("sim_rate_seconds", Need::required, 0);
  flags.time_skipped_seconds = fields.int32("time_skipped_seconds", Need::required, 0);
  flags.speed_below_10k_seconds = fields.int32("speed_below_10k_seconds", Need::required, 0);
  flags.overspeed_seconds = fields.int32("overspeed_seconds", Need::required, 0);
  flags.stall_count = fields.int32("stall_count", Need::required, 0);
  flags.crashed = fields.flag("crashed", Need::required).value_or(false);
  return flags;
}

}  // namespace

std::expected<FlightStart, std::string> read_flight_start(const Json& body) {
  if (!body.is_object()) return std::unexpected(not_an_object);
  constexpr std::int64_t most_load = 1'000'000;
  FieldReader fields(body, "");
  FlightStart start;
  start.dep = airport_code(fields, "dep");
  start.arr = airport_code(fields, "arr");
  start.aircraft = fields.text("aircraft", Need::optional).value_or("");
  start.sim = fields.text("sim", Need::optional, 32).value_or("");
  start.flight_number = fields.text("flight_number", Need::optional, 32).value_or("");
  const auto traffic = fields.text("traffic_type", Need::optional).value_or("passenger");
  if (traffic != "passenger" && traffic != "cargo") {
    fields.fail("\"traffic_type\" must be \"passenger\" or \"cargo\".");
  }
  start.cargo = traffic == "cargo";
  start.pax = fields.int32("pax", Need::optional, 0, most_load);
  start.cargo_kg = fields.int32("cargo_kg", Need::optional, 0, most_load);
  start.planned_minutes = fields.optional_int32("planned_minutes", 0);
  start.assignment_id = fields.optional_int32("assignment_id");
  start.fleet_id = fields.optional_int32("fleet_id");
  if (!fields.ok()) return std::unexpected(fields.error());
  return start;
}

std::expected<std::vector<TrackPoint>, std::string> read_positions_upload(const Json& body) {
  if (!body.is_object()) return std::unexpected(not_an_object);
  FieldReader fields(body, "");
  const Json* points = fields.array("points", Need::required);
  if (!fields.ok()) return std::unexpected(fields.error());
  return read_points(*points, "points");
}

std::expected<FinishReport, std::string> read_finish_report(const Json& body) {
  if (!body.is_object()) return std::unexpected(not_an_object);
  FieldReader fields(body, "");
  FinishReport report;
  report.block_off = fields.integer("block_off", Need::optional, 0, last_unix_second);
  report.block_on = fields.integer("block_on", Need::required, 0, last_unix_second).value_or(0);
  report.fuel_used_kg = fields.number("fuel_used_kg", Need::optional);
  report.sim = fields.text("sim", Need::optional, 32);
  if (const Json* landing = fields.object("landing", Need::optional)) {
    FieldReader landing_fields(*landing, "landing.");
    LandingFigures figures;
    figures.fpm = landing_fields.int32("fpm", Need::required);
    figures.g = landing_fields.number("g", Need::optional);
    figures.pitch = landing_fields.number("pitch", Need::optional);
    fields.fail(landing_fields.error());
    report.landing = figures;
  }
  if (const Json* flags = fields.object("flags", Need::required)) {
    FieldReader flag_fields(*flags, "flags.");
    report.flags = read_flags(flag_fields);
    fields.fail(flag_fields.error());
  }
  if (const Json* final_position = fields.object("final", Need::optional)) {
    FieldReader final_fields(*final_position, "final.");
    report.final_position =
        LatLon{final_fields.number("lat", Need::optional), final_fields.number("lon", Need::optional)};
    fields.fail(final_fields.error());
  }
  const Json* points = fields.array("points", Need::required);
  if (!fields.ok()) return std::unexpected(fields.error());
  auto track = read_points(*points, "points");
  if (!track) return std::unexpected(track.error());
  report.points = std::move(*track);
  return report;
}

std::expected<FailRule, std::string> read_fail_rule(const Json& body) {
  if (!body.is_object()) return std::unexpected(not_an_object);
  constexpr double longest_failure_s = 86400.0;
  constexpr std::size_t longest_raw_body = 65536;
  FieldReader fields(body, "");
  FailRule rule;
  rule.path = fields.text("path", Need::optional).value_or("");
  rule.status = fields.int32("status", Need::optional, 400, 599);
  if (rule.status == 0) rule.status = 503;
  rule.count = fields.optional_int32("count", 1);
  if (const auto seconds = fields.number("seconds", Need::optional)) {
    if (!(*seconds > 0.0 && *seconds <= longest_failure_s))
      fields.fail("\"seconds\" is out of range.");
    else
      rule.duration = std::chrono::milliseconds(to_i64_clamped(*seconds * 1000.0));
  }
  if (auto error = fields.text("error", Need::optional)) rule.error = std::move(*error);
  rule.raw_body = fields.text("raw", Need::optional, longest_raw_body);
  constexpr double longest_hold_s = 600.0;
  if (const auto hold = fields.number("hold_seconds", Need::optional)) {
    if (!(*hold > 0.0 && *hold <= longest_hold_s))
      fields.fail("\"hold_seconds\" is out of range.");
    else
      rule.hold = std::chrono::milliseconds(to_i64_clamped(*hold * 1000.0));
  }
  if (auto name = fields.text("until_released", Need::optional)) {
    // the name becomes part of a file name in the hold folder
    if (!tools::HoldFolder::valid_name(*name))
      fields.fail("\"until_released\" takes lower-case letters, digits and '-'.");
    else
      rule.until_released = std::move(*name);
  }
  if (!fields.ok()) return std::unexpected(fields.error());
  return rule;
}

}  // namespace pelmora::airline_site
