// Everything that decides how a flight goes on from here, as one value: taken out
// of a running session and put back into a new one, the flight carries on exactly
// as if nothing had happened in between.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "api/position.hpp"
#include "api/records.hpp"
#include "session/discontinuity.hpp"
#include "session/landing.hpp"
#include "session/phase.hpp"
#include "session/rule_counters.hpp"
#include "session/sample_window.hpp"
#include "session/touchdown_evidence.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

struct SessionState {
  // The flight as the site knows it.
  FlightPlan plan;
  std::optional<std::int32_t> flight_id;
  std::string sim_key;

  // The phase machine and its timers.
  Phase phase = Phase::Boarding;
  bool took_off = false;
  std::optional<double> block_off;
  std::optional<double> fuel_at_block_off;
  std::optional<double> block_on;
  std::optional<double> fuel_used_kg;
  std::optional<double> airborne_since;
  std::optional<Phase> pending_phase;
  double pending_since = 0.0;
  std::optional<double> parked_since;
  double vs_smoothed = 0.0;
  std::optional<FlightSample> last_sample;
  std::optional<FlightSample> last_airborne_sample;
  SampleWindow recent_samples;

  // The scored touchdown.
  std::optional<Landing> landing;
  std::optional<double> touchdown_t;
  // Every touchdown with the samples around it, and the last seconds that become
  // the next one's lead-in.
  TouchdownEvidence evidence;
  EvidenceWindow evidence_lead_in;

  // Rule figures, the track the site doesn't have yet, and the filing.
  RuleCounters counters;
  // The first time the aircraft came back where the flight didn't take it; such a
  // flight is filed only by the pilot.
  std::optional<Discontinuity> discontinuity;
  double last_position_t = std::numeric_limits<double>::lowest();
  std::vector<Position> pending_positions;
  std::optional<FinishResult> finish_result;

  bool operator==(const SessionState&) const = default;
};

}  // namespace pelmora
