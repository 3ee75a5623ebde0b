// A SimBrief operational flight plan (OFP) as Pelmora keeps it: what fills the plan
// of a flight, the figures the flight is later held against, and the route on the
// map. Weights are in kilograms whatever the OFP was planned in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

struct OfpPlace {
  double lat = 0.0;
  double lon = 0.0;
  bool operator==(const OfpPlace&) const = default;
};

struct OfpAirport {
  std::string icao;
  std::optional<OfpPlace> at;
  bool operator==(const OfpAirport&) const = default;
};

// One fix of the navlog, in the order flown.
struct OfpFix {
  std::string ident;
  OfpPlace at;
  bool operator==(const OfpFix&) const = default;
};

struct Ofp {
  // SimBrief's number of the OFP (its request id) and when it was made, UNIX seconds.
  std::string id;
  std::optional<std::int64_t> generated_at;
  // The airline's ICAO code and the number without it, as planned.
  std::string airline;
  std::string flight_number;
  OfpAirport origin;
  OfpAirport destination;
  std::optional<OfpAirport> alternate;
  std::string aircraft_type;  // ICAO type code
  std::string registration;
  std::int32_t pax = 0;
  std::int32_t cargo_kg = 0;
  // Estimated block time, out to in.
  std::optional<double> block_minutes;
  // Fuel on board at the ramp, and at landing.
  std::optional<double> ramp_fuel_kg;
  std::optional<double> landing_fuel_kg;
  std::optional<double> distance_nm;  // along the route
  std::optional<double> cruise_ft;    // the initial cruise altitude
  std::vector<OfpFix> route;
  bool operator==(const Ofp&) const = default;

  // Ramp to landing, the block's burn as planned.
  std::optional<double> burn_kg() const {
    if (!ramp_fuel_kg || !landing_fuel_kg) return std::nullopt;
    return *ramp_fuel_kg - *landing_fuel_kg;
  }
};

}  // namespace pelmora
