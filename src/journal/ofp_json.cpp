// The OFP as the journal keeps it. Figures that aren't finite are left out, as an
// OFP without them would be.
#include "journal/ofp_json.hpp"

#include <cmath>
#include <optional>

#include "core/json.hpp"

namespace pelmora {

namespace {

// Converts an Ofp to compact JSON and back. encode_ofp writes a missing optional as null, and
// decode_ofp reads null and an absent key alike, so both come back as none. Decoding goes through
// a Reader, which collects type errors of the simple fields in one flag checked once, while
// airports and route fixes are checked one by one. Origin and destination are required; the
// alternate and the route may be missing, but not malformed.
constexpr std::string_view route_key = "route";

// Null stands for none as well as for NaN and infinity, and Reader::find treats null as missing,
// so the field stays empty on reading.
Json optional_real(const std::optional<double>& x) {
  return x && std::isfinite(*x) ? Json(*x) : Json(nullptr);
}

// Latitude first, then longitude: place_from reads them by position.
Json place_json(const OfpPlace& p) {
  return Json::array({p.lat, p.lon});
}

Json airport_json(const OfpAirport& a) {
  return Json{{"icao", a.icao}, {"at", a.at ? place_json(*a.at) : Json(nullptr)}};
}

// Reading: a value of the wrong type makes the whole OFP unreadable.
struct Reader {
  // Held by reference, so the JSON must outlive the Reader, as must the pointers find() hands out.
  const Json& object;
  // Once false it stays false, so many fields can be read in a row and checked together
  // afterwards.
  bool ok = true;

  // Absent and null both give nullptr. The readers below then leave `out` as it was, so a default
  // stays in place and `ok` isn't touched.
  const Json* find(std::string_view key) const {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
  }
  void text(std::string_view key, std::string& out) {
    const Json* v = find(key);
    if (!v) return;
    if (v->is_string())
      out = v->get<std::string>();
    else
      ok = false;
  }
  // Takes whole numbers too: 51 is read as 51.0. integer() is stricter and refuses 51.0.
  void real(std::string_view key, std::optional<double>& out) {
    const Json* v = find(key);
    if (!v) return;
    if (v->is_number())
      out = v->get<double>();
    else
      ok = false;
  }
  template <typename Int>
  void integer(std::string_view key, Int& out) {
    const Json* v = find(key);
    if (!v) return;
    if (v->is_number_integer())
      out = v->get<Int>();
    else
      ok = false;
  }
};

// Exactly two numbers are needed; their range isn't checked here.
std::optional<OfpPlace> place_from(const Json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
  return OfpPlace{v[0].get<double>(), v[1].get<double>()};
}

// A missing "icao" leaves the code empty and a missing "at" leaves the position none, but an "at"
// that is present and malformed rejects the whole airport.
std::optional<OfpAirport> airport_from(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  OfpAirport a;
  Reader r{v};
  r.text("icao", a.icao);
  if (!r.ok) return std::nullopt;
  if (const Json* at = r.find("at")) {
    a.at = place_from(*at);
    if (!a.at) return std::nullopt;
  }
  return a;
}

}  // namespace

std::string encode_ofp(const Ofp& ofp) {
  // Each fix becomes a three-item array, such as ["ABC",50.1,8.6], in flying order as given;
  // decode_ofp depends on these positions.
  Json route = Json::array();
  for (const OfpFix& fix : ofp.route) route.push_back(Json::array({fix.ident, fix.at.lat, fix.at.lon}));
  Json j = {
      {"id", ofp.id},
      {"generated_at", ofp.generated_at ? Json(*ofp.generated_at) : Json(nullptr)},
      {"airline", ofp.airline},
      {"flight_number", ofp.flight_number},
      {"origin", airport_json(ofp.origin)},
      {"destination", airport_json(ofp.destination)},
      {"alternate", ofp.alternate ? airport_json(*ofp.alternate) : Json(nullptr)},
      {"aircraft_type", ofp.aircraft_type},
      {"registration", ofp.registration},
      {"pax", ofp.pax},
      {"cargo_kg", ofp.cargo_kg},
      {"block_minutes", optional_real(ofp.block_minutes)},
      {"ramp_fuel_kg", optional_real(ofp.ramp_fuel_kg)},
      {"landing_fuel_kg", optional_real(ofp.landing_fuel_kg)},
      {"distance_nm", optional_real(ofp.distance_nm)},
      {"cruise_ft", optional_real(ofp.cruise_ft)},
      {std::string(route_key), std::move(route)},
  };
  return to_compact_json(j);
}

std::expected<Ofp, std::string> decode_ofp(std::string_view text) {
  const auto json = parse_json(text);
  if (!json || !json->is_object()) return std::unexpected(std::string("the OFP is not a JSON object"));
  Ofp ofp;
  Reader r{*json};
  r.text("id", ofp.id);
  // Checked first so that a missing time stays none rather than becoming 0. With a wrong type `at`
  // is still 0 here, but `ok` is then false and the OFP is rejected below.
  if (r.find("generated_at")) {
    std::int64_t at = 0;
    r.integer("generated_at", at);
    ofp.generated_at = at;
  }
  r.text("airline", ofp.airline);
  r.text("flight_number", ofp.flight_number);
  r.text("aircraft_type", ofp.aircraft_type);
  r.text("registration", ofp.registration);
  r.integer("pax", ofp.pax);
  r.integer("cargo_kg", ofp.cargo_kg);
  r.real("block_minutes", ofp.block_minutes);
  r.real("ramp_fuel_kg", ofp.ramp_fuel_kg);
  r.real("landing_fuel_kg", ofp.landing_fuel_kg);
  r.real("distance_nm", ofp.distance_nm);
  r.real("cruise_ft", ofp.cruise_ft);
  // Must come before the OFP is returned, as the calls above only note a failure and go on.
  if (!r.ok) return std::unexpected(std::string("an OFP field has the wrong type"));
  // A missing airport and one that doesn't decode both end as nullopt, and so share one error.
  const auto origin = r.find("origin") ? airport_from(*r.find("origin")) : std::nullopt;
  const auto destination = r.find("destination") ? airport_from(*r.find("destination")) : std::nullopt;
  if (!origin || !destination) return std::unexpected(std::string("the OFP has no route"));
  ofp.origin = *origin;
  ofp.destination = *destination;
  if (const Json* alternate = r.find("alternate")) {
    ofp.alternate = airport_from(*alternate);
    if (!ofp.alternate) return std::unexpected(std::string("the OFP's alternate doesn't decode"));
  }
  // An absent route leaves the list empty and is accepted, but a single bad fix rejects the OFP
  // rather than leaving a gap in the route.
  if (const Json* route = r.find(route_key)) {
    if (!route->is_array()) return std::unexpected(std::string("the OFP's route is not a list"));
    for (const Json& fix : *route) {
      if (!fix.is_array() || fix.size() != 3 || !fix[0].is_string() || !fix[1].is_number() ||
          !fix[2].is_number())
        return std::unexpected(std::string("a fix of the OFP's route doesn't decode"));
      ofp.route.push_back(
          OfpFix{.ident = fix[0].get<std::string>(), .at = {fix[1].get<double>(), fix[2].get<double>()}});
    }
  }
  return ofp;
}

}  // namespace pelmora
