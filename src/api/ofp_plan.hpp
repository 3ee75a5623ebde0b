// What an OFP gives the plan of a flight, the line that tells the pilot what was
// taken from which OFP, and which of today's flights the OFP is for. Both programs
// fill the same FlightPlan from it, so the site gets what it always got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ofp.hpp"
#include "api/records.hpp"

namespace pelmora {

// The plan's fields an OFP fills: all of them, unless the pilot gave some already.
struct OfpFields {
  bool flight_number = true;
  bool departure = true;
  bool arrival = true;
  bool aircraft = true;
  bool load = true;
  bool minutes = true;
  bool any() const { return flight_number || departure || arrival || aircraft || load || minutes; }
};

// "CEF007": the airline's code and the number.
std::string ofp_flight_number(const Ofp& ofp);
// "A319 G-SMOL": the type and the registration.
std::string ofp_aircraft(const Ofp& ofp);
// No passengers and some cargo, as for a flight picked from today's list.
bool ofp_cargo(const Ofp& ofp);
// The estimated block time in whole minutes; none when the OFP has none.
std::optional<std::int32_t> ofp_planned_minutes(const Ofp& ofp);

// `plan` with the fields `take` names filled from the OFP; the rest as they were.
FlightPlan plan_with_ofp(FlightPlan plan, const Ofp& ofp, OfpFields take);

// "From SimBrief OFP 188511307 of 2026-10-03 21:18 UTC: CEF007, LKPR to LKPD,
// A319 G-SMOL, 142 passengers, 51 min planned.", naming what `plan` took.
std::string ofp_taken_line(const Ofp& ofp, const FlightPlan& plan, OfpFields taken);

// "2026-10-03 21:18 UTC".
std::string utc_minute_text(std::int64_t epoch_seconds);

// What an OFP and one of today's flights are compared by.
struct FlightKey {
  std::string departure;
  std::string arrival;
  std::string flight_number;
  std::string registration;
};
FlightKey flight_key_of(const Ofp& ofp);

// The first of `assignments` flying the same route with the same flight number or
// the same registration (letter case, spaces and dashes aside); none without.
std::optional<std::size_t> matching_assignment(const std::vector<Assignment>& assignments,
                                               const FlightKey& key);

// "The OFP is for today's flight EGLL to EGWU in G-NWVA: it is picked, so the 25%
// bonus applies."
std::string matched_flight_line(const Assignment& flight);

// The route as planned, from the departure airport through the navlog's fixes to
// the destination; the airports only where the OFP places them.
std::vector<OfpFix> planned_route(const Ofp& ofp);

// Whether the OFP plans this plan's route, so the flight can be held against it.
bool ofp_plans_route(const Ofp& ofp, const FlightPlan& plan);

}  // namespace pelmora
