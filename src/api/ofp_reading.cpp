// The OFP's fields, read leniently from SimBrief's JSON.
//
// Field names and shapes follow Navigraph's description of the fetcher
// (forum.navigraph.com, "Fetching a user's latest OFP data") and the public readers
// listed in docs/simbrief.md: version 2 sends the navlog and the alternates as
// arrays, times as ISO 8601 and durations as "HH:MM:SS"; version 1 nests the fixes
// under "navlog"/"fix", sends one alternate as an object, and writes UNIX seconds.
#include "api/ofp_reading.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "api/json_answer.hpp"
#include "api/lenient_reading.hpp"
#include "core/numbers.hpp"
#include "core/text.hpp"

namespace pelmora {

namespace {

constexpr double kg_per_lb = 0.45359237;
// A navlog longer than this is no flight's: the map and the journal take no more.
constexpr std::size_t most_fixes = 5000;

const Json& member(const Json& object, std::string_view key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

// A string or a number as text; SimBrief's empty object (or anything else) is none.
std::string text_of(const Json& v) {
  if (v.is_string()) return trim(v.get_ref<const std::string&>());
  if (v.is_number()) return to_compact_json(v);
  return {};
}

std::optional<double> number_of(const Json& v) {
  std::optional<double> x;
  if (v.is_number()) x = v.get<double>();
  if (v.is_string()) x = parse_decimal(trim(v.get_ref<const std::string&>()));
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

std::optional<std::int32_t> count_of(const Json& v) {
  const auto x = number_of(v);
  if (!x || *x < 0.0) return std::nullopt;
  return to_i32_clamped(round_half_away(*x));
}

std::optional<OfpPlace> place_of(const Json& object) {
  const auto lat = number_of(member(object, "pos_lat"));
  const auto lon = number_of(member(object, "pos_long"));
  if (!lat || !lon || std::abs(*lat) > 90.0 || std::abs(*lon) > 180.0) return std::nullopt;
  return OfpPlace{*lat, *lon};
}

OfpAirport airport_of(const Json& object) {
  return OfpAirport{.icao = text_of(member(object, "icao_code")), .at = place_of(object)};
}

// Version 2 lists the alternates; version 1 gives the one as an object.
std::optional<OfpAirport> alternate_of(const Json& v) {
  const Json& first = v.is_array() && !v.empty() ? v.front() : v;
  OfpAirport airport = airport_of(first);
  if (airport.icao.empty()) return std::nullopt;
  return airport;
}

const Json& navlog_fixes(const Json& navlog) {
  if (navlog.is_object()) return member(navlog, "fix");
  return navlog;
}

std::vector<OfpFix> route_of(const Json& navlog) {
  const Json& fixes = navlog_fixes(navlog);
  std::vector<OfpFix> route;
  // A navlog of one fix comes as the fix itself in version 1.
  const auto add = [&route](const Json& fix) {
    if (route.size() >= most_fixes) return;
    if (auto at = place_of(fix)) route.push_back(OfpFix{.ident = text_of(member(fix, "ident")), .at = *at});
  };
  if (fixes.is_array()) {
    for (const Json& fix : fixes) add(fix);
  } else if (fixes.is_object()) {
    add(fixes);
  }
  return route;
}

// "kgs" or "lbs"; SimBrief plans in kilograms unless told otherwise.
double weight_factor(const Json& params) {
  std::string units = text_of(member(params, "units"));
  for (char& c : units)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return units == "lbs" || units == "lb" ? kg_per_lb : 1.0;
}

std::optional<double> weight_of(const Json& v, double factor) {
  const auto x = number_of(v);
  if (!x) return std::nullopt;
  return *x * factor;
}

std::optional<double> minutes_of(const Json& v) {
  const auto s = ofp_duration_s(text_of(v));
  if (!s || *s < 0.0) return std::nullopt;
  return *s / 60.0;
}

// Digits only, all of them: the parts of a date and a time.
std::optional<int> digits(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "2026-10-03T21:18:38Z", or with "+02:00" in place of the "Z".
std::optional<std::int64_t> iso8601_seconds(std::string_view t) {
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' ||
      t[16] != ':')
    return std::nullopt;
  const auto y = digits(t.substr(0, 4));
  const auto mo = digits(t.substr(5, 2));
  const auto d = digits(t.substr(8, 2));
  const auto h = digits(t.substr(11, 2));
  const auto mi = digits(t.substr(14, 2));
  const auto s = digits(t.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
  std::int64_t offset_s = 0;
  const std::string_view zone = t.substr(19);
  if (zone != "Z") {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    const auto oh = digits(zone.substr(1, 2));
    const auto om = digits(zone.substr(4, 2));
    if (!oh || !om) return std::nullopt;
    offset_s = (*oh * 3600 + *om * 60) * (zone[0] == '-' ? -1 : 1);
  }
  using namespace std::chrono;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  const auto midnight = sys_days{date}.time_since_epoch();
  return duration_cast<seconds>(midnight).count() + *h * 3600 + *mi * 60 + *s - offset_s;
}

}  // namespace

std::optional<std::int64_t> ofp_epoch_seconds(std::string_view text) {
  text = std::string_view(text).substr(0, 64);
  if (auto iso = iso8601_seconds(text)) return iso;
  const auto x = parse_decimal(text);
  if (!x || !std::isfinite(*x) || *x < 0.0) return std::nullopt;
  return to_i64_clamped(*x);
}

std::optional<double> ofp_duration_s(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    const auto x = parse_decimal(text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
  }
  const std::size_t second = text.find(':', colon + 1);
  const auto h = digits(text.substr(0, colon));
  const auto m = digits(
      text.substr(colon + 1, second == std::string_view::npos ? std::string_view::npos : second - colon - 1));
  const auto s = second == std::string_view::npos ? std::optional<int>(0) : digits(text.substr(second + 1));
  if (!h || !m || !s || *m > 59 || *s > 59) return std::nullopt;
  return static_cast<double>(*h) * 3600.0 + *m * 60.0 + *s;
}

std::string ofp_fetch_status(std::string_view text) {
  auto answer = parse_json_answer(text);
  if (!answer) return {};
  const Json& status = member(member(answer->value, "fetch"), "status");
  return status.is_string() ? status.get<std::string>() : std::string();
}

std::expected<Ofp, OfpRefusal> read_ofp(std::string_view text) {
  auto answer = parse_json_answer(text);
  if (!answer || !answer->value.is_object()) return std::unexpected(OfpRefusal{});
  const Json& root = answer->value;
  const Json& status = member(member(root, "fetch"), "status");
  if (status.is_string() && status.get<std::string>() != "Success")
    return std::unexpected(OfpRefusal{OfpRefusalKind::Refused, status.get<std::string>()});

  const Json& params = member(root, "params");
  const Json& general = member(root, "general");
  const Json& aircraft = member(root, "aircraft");
  const Json& weights = member(root, "weights");
  const Json& fuel = member(root, "fuel");
  const double factor = weight_factor(params);

  Ofp ofp;
  ofp.origin = airport_of(member(root, "origin"));
  ofp.destination = airport_of(member(root, "destination"));
  if (ofp.origin.icao.empty() || ofp.destination.icao.empty())
    return std::unexpected(OfpRefusal{OfpRefusalKind::NoFlight, {}});
  ofp.id = text_of(member(params, "request_id"));
  ofp.generated_at = ofp_epoch_seconds(text_of(member(params, "time_generated")));
  ofp.airline = text_of(member(general, "icao_airline"));
  ofp.flight_number = text_of(member(general, "flight_number"));
  ofp.alternate = alternate_of(member(root, "alternate"));
  ofp.aircraft_type = text_of(member(aircraft, "icaocode"));
  if (ofp.aircraft_type.empty()) ofp.aircraft_type = text_of(member(aircraft, "icao_code"));
  ofp.registration = text_of(member(aircraft, "reg"));
  // The load as it is to board, where SimBrief has drawn one from the planned figures.
  ofp.pax = count_of(member(weights, "pax_count_actual"))
                .or_else([&] { return count_of(member(weights, "pax_count")); })
                .value_or(0);
  ofp.cargo_kg = weight_of(member(weights, "cargo"), factor)
                     .transform([](double kg) { return to_i32_clamped(round_half_away(std::max(0.0, kg))); })
                     .value_or(0);
  ofp.block_minutes = minutes_of(member(member(root, "times"), "est_block"));
  ofp.ramp_fuel_kg = weight_of(member(fuel, "plan_ramp"), factor);
  ofp.landing_fuel_kg = weight_of(member(fuel, "plan_landing"), factor);
  ofp.distance_nm = number_of(member(general, "route_distance"));
  ofp.cruise_ft = number_of(member(general, "initial_altitude"));
  ofp.route = route_of(member(root, "navlog"));
  return ofp;
}

}  // namespace pelmora
