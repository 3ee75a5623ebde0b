// Filling a plan from an OFP, and finding today's flight it is for.
#include "api/ofp_plan.hpp"

#include <chrono>
#include <cstdio>

#include "core/numbers.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {

// Letter case, spaces and dashes aside: "g-nwva" is "GNWVA", "NWV 109" is "NWV109".
std::string compared(std::string_view text) {
  std::string out;
  for (const char c : to_upper_full(trim(text))) {
    // Dropping single bytes is sound in UTF-8: a space or dash byte never occurs inside a longer
    // character.
    if (c != ' ' && c != '-') out.push_back(c);
  }
  return out;
}

void add(std::string& line, const std::string& part) {
  // An empty part adds no separator either, so a missing value leaves no stray ", " in the line.
  if (part.empty()) return;
  if (!line.empty()) line += ", ";
  line += part;
}

}  // namespace

std::string ofp_flight_number(const Ofp& ofp) {
  return to_upper_full(ofp.airline + ofp.flight_number);
}

std::string ofp_aircraft(const Ofp& ofp) {
  if (ofp.registration.empty()) return ofp.aircraft_type;
  if (ofp.aircraft_type.empty()) return ofp.registration;
  return ofp.aircraft_type + ' ' + ofp.registration;
}

bool ofp_cargo(const Ofp& ofp) {
  return ofp.pax == 0 && ofp.cargo_kg > 0;
}

std::optional<std::int32_t> ofp_planned_minutes(const Ofp& ofp) {
  // A block time of zero or less counts as not given, so a plan never shows "0 min" for it unless
  // it rounds down to that, as 0.4 does.
  if (!ofp.block_minutes || *ofp.block_minutes <= 0.0) return std::nullopt;
  return to_i32_clamped(round_half_away(*ofp.block_minutes));
}

FlightPlan plan_with_ofp(FlightPlan plan, const Ofp& ofp, OfpFields take) {
  if (take.flight_number) plan.FlightNumber = ofp_flight_number(ofp);
  if (take.departure) plan.Departure = to_upper_full(ofp.origin.icao);
  if (take.arrival) plan.Arrival = to_upper_full(ofp.destination.icao);
  if (take.aircraft) plan.Aircraft = ofp_aircraft(ofp);
  if (take.load) {
    // Cargo is settled first because the next two lines depend on it: a plan carries passengers or
    // freight, not both. An OFP with 142 passengers and 3,000 kg gives Pax 142 and CargoKg 0; with
    // no passengers it gives Pax 0 and CargoKg 3,000.
    plan.Cargo = ofp_cargo(ofp);
    plan.Pax = plan.Cargo ? 0 : ofp.pax;
    plan.CargoKg = plan.Cargo ? ofp.cargo_kg : 0;
  }
  // Taking the minutes also takes their absence: without a usable block time, a value the plan
  // already had is cleared.
  if (take.minutes) plan.PlannedMinutes = ofp_planned_minutes(ofp);
  return plan;
}

std::string utc_minute_text(std::int64_t epoch_seconds) {
  const UtcTime u = utc_time(epoch_seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d UTC", u.year, u.month, u.day, u.hour, u.minute);
  return text;
}

std::string ofp_taken_line(const Ofp& ofp, const FlightPlan& plan, OfpFields taken) {
  std::string which = "SimBrief OFP";
  if (!ofp.id.empty()) which += " " + ofp.id;
  if (ofp.generated_at) which += " of " + utc_minute_text(*ofp.generated_at);
  if (!taken.any()) return "Nothing taken from " + which + ": the command line gives the whole plan.";
  std::string parts;
  // The values are read from the plan, not the OFP, so the plan must already have been through
  // plan_with_ofp with the same fields.
  if (taken.flight_number) add(parts, plan.FlightNumber);
  // With both ends taken the route reads as one part, "LKPR to LKPD"; with one end it needs "from"
  // or "to" to tell which it is.
  if (taken.departure && taken.arrival) {
    add(parts, plan.Departure + " to " + plan.Arrival);
  } else if (taken.departure) {
    add(parts, "from " + plan.Departure);
  } else if (taken.arrival) {
    add(parts, "to " + plan.Arrival);
  }
  if (taken.aircraft) add(parts, plan.Aircraft);
  if (taken.load) {
    add(parts, plan.Cargo ? format_thousands(plan.CargoKg) + " kg cargo"
                          : std::to_string(plan.Pax) + (plan.Pax == 1 ? " passenger" : " passengers"));
  }
  if (taken.minutes && plan.PlannedMinutes) add(parts, std::to_string(*plan.PlannedMinutes) + " min planned");
  // Reached only when neither the load nor an airport was taken, as those always add some text:
  // the number, aircraft or minutes asked for were all empty in the plan.
  if (parts.empty()) parts = "nothing it holds";
  return "From " + which + ": " + parts + ".";
}

FlightKey flight_key_of(const Ofp& ofp) {
  // The codes go in as the OFP has them; matching_assignment folds both sides itself.
  return FlightKey{.departure = ofp.origin.icao,
                   .arrival = ofp.destination.icao,
                   .flight_number = ofp_flight_number(ofp),
                   .registration = ofp.registration};
}

std::optional<std::size_t> matching_assignment(const std::vector<Assignment>& assignments,
                                               const FlightKey& key) {
  // The key is folded once, ahead of the loop, and each assignment as it is reached.
  const std::string dep = compared(key.departure);
  const std::string arr = compared(key.arrival);
  const std::string number = compared(key.flight_number);
  const std::string registration = compared(key.registration);
  // Without this, an OFP lacking an airport would match an assignment that lacks it too.
  if (dep.empty() || arr.empty()) return std::nullopt;
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const Assignment& a = assignments[i];
    if (compared(a.dep) != dep || compared(a.arr) != arr) continue;
    // The same guard for number and registration: two blanks are no match, so a flight without a
    // number can only match by its aircraft.
    const bool same_number = !number.empty() && compared(a.flight_number) == number;
    const bool same_aircraft = !registration.empty() && compared(a.registration) == registration;
    // The list's order decides: an earlier flight matching by aircraft alone wins over a later one
    // that matches by number as well.
    if (same_number || same_aircraft) return i;
  }
  return std::nullopt;
}

std::string matched_flight_line(const Assignment& flight) {
  return "The OFP is for today's flight " + flight.dep + " to " + flight.arr + " in " + flight.registration +
         ": it is picked, so the 25% bonus applies.";
}

std::vector<OfpFix> planned_route(const Ofp& ofp) {
  std::vector<OfpFix> route;
  if (ofp.origin.at) route.push_back(OfpFix{.ident = ofp.origin.icao, .at = *ofp.origin.at});
  route.insert(route.end(), ofp.route.begin(), ofp.route.end());
  // The navlog ends at the destination itself; an OFP that leaves it out still gets there.
  if (ofp.destination.at && (ofp.route.empty() || ofp.route.back().ident != ofp.destination.icao))
    route.push_back(OfpFix{.ident = ofp.destination.icao, .at = *ofp.destination.at});
  return route;
}

bool ofp_plans_route(const Ofp& ofp, const FlightPlan& plan) {
  // Folded as in matching_assignment, so a plan typed "lkpr" still fits an OFP from "LKPR".
  return compared(ofp.origin.icao) == compared(plan.Departure) &&
         compared(ofp.destination.icao) == compared(plan.Arrival);
}

}  // namespace pelmora
