// Carrying a journaled flight on.
#include "worker/resume_state.hpp"

namespace pelmora {

SessionState resumable_state(const JournaledFlight& flight) {
  SessionState state = flight.state;
  if (flight.points.empty()) return state;
  const Position& last = flight.points.back().position;
  const auto t = static_cast<double>(last.t);
  if (state.last_sample && state.last_sample->t >= t) return state;
  // Only where, when and how fast count: the next sample is checked against this
  // place and the time since, and nothing else is measured across the gap.
  FlightSample sample = state.last_sample.value_or(FlightSample{});
  sample.t = t;
  sample.lat = last.lat;
  sample.lon = last.lon;
  sample.gs_kts = last.gs_kts;
  if (!state.last_sample) {
    sample.alt_ft = last.alt_ft;
    sample.on_ground = last.on_ground;
  }
  state.last_sample = sample;
  if (state.last_position_t < t) state.last_position_t = t;
  return state;
}

JournaledTrack journaled_track(const JournaledFlight& flight) {
  // Rows that don't decode still hold their numbers; they can't be sent, so they
  // count as the site's.
  const auto rows = static_cast<std::int64_t>(flight.points.size() + flight.damaged_points);
  const auto unsent = static_cast<std::int64_t>(flight.state.pending_positions.size());
  const SessionState resumed = resumable_state(flight);
  return {.points = rows,
          .sent = rows > unsent ? rows - unsent : 0,
          .log_lines = flight.log.empty() ? 0 : flight.log.back().seq + 1,
          .last_sample_t = resumed.last_sample ? std::optional(resumed.last_sample->t) : std::nullopt};
}

}  // namespace pelmora
