// The pilot's logbook: every flight Pelmora filed, as the site judged it, kept in
// the flight journal's file beside the flight's track and touchdown evidence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ofp.hpp"
#include "api/position.hpp"
#include "api/records.hpp"
#include "journal/downtime.hpp"
#include "session/landing.hpp"
#include "session/rule_counters.hpp"
#include "session/session_state.hpp"
#include "session/touchdown_evidence.hpp"

namespace pelmora {

// Where an airport of the route is, when the site told us.
struct RouteAirport {
  std::string icao;
  double lat = 0.0;
  double lon = 0.0;
  bool operator==(const RouteAirport&) const = default;
};

struct RouteAirports {
  std::optional<RouteAirport> departure;
  std::optional<RouteAirport> arrival;
  bool operator==(const RouteAirports&) const = default;
};

// One line of the logbook.
struct LogbookEntry {
  std::int64_t local_id = 0;   // the journal's row of the flight
  std::int32_t flight_id = 0;  // the site's number, as the pilot knows it
  std::string site;
  std::int32_t pilot_id = 0;
  double filed_at = 0.0;  // wall clock, seconds since the epoch
  std::string flight_number;
  std::string departure;
  std::string arrival;
  std::string aircraft;
  // Sample time, seconds since the epoch; the flight's date is its block off.
  std::optional<double> block_off;
  std::optional<double> block_on;
  double distance_nm = 0.0;
  // The scored landing as filed; flights entered before the pitch was kept have none.
  std::optional<std::int32_t> landing_fpm;
  std::optional<double> landing_g;
  std::optional<double> landing_pitch;
  std::int32_t bounces = 0;
  RuleCounters rules;
  // False for a flight the site filed while the journal couldn't be written: its
  // verdict, reasons, score, revenue, distance and report address are unknown.
  bool verdict_kept = true;
  bool approved = false;
  std::vector<std::string> reasons;
  std::int32_t score = 0;
  double revenue_cr = 0.0;
  double bonus_cr = 0.0;
  std::string report_url;  // as the site gave it; report_address() makes it whole
  bool operator==(const LogbookEntry&) const = default;

  // Block off to block on, when both are known.
  std::optional<double> block_hours() const;
  // The scored landing, with the pitch `evidence` gives where none was kept.
  std::optional<Landing> landing(const TouchdownEvidence& evidence) const;
};

// A logbook flight with everything recorded about it.
struct LogbookFlight {
  LogbookEntry entry;
  std::vector<Position> track;
  TouchdownEvidence evidence;
  RouteAirports airports;
  // Where Pelmora wasn't running during the flight.
  std::vector<Downtime> downtimes;
  // The OFP the flight was planned with, and the fuel it was held against.
  std::optional<Ofp> ofp;
  std::optional<double> fuel_at_block_off_kg;
  std::optional<double> fuel_used_kg;
  bool operator==(const LogbookFlight&) const = default;
};

struct LogbookTotals {
  std::int64_t flights = 0;
  double block_hours = 0.0;
  // Over the flights with a scored landing; fpm, zero or negative.
  std::optional<double> average_landing_fpm;
  bool operator==(const LogbookTotals&) const = default;
};

// The logbook line of a filed flight's state; nullopt when the state isn't filed.
std::optional<LogbookEntry> logbook_entry_of(const SessionState& state);
// The line of a flight filed without its verdict kept: the state's own figures.
LogbookEntry unjudged_entry_of(const SessionState& state);

}  // namespace pelmora
