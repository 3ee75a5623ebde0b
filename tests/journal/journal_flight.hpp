// A journaled flight the way the tracker runs one: each sample through the session
// and the recorder, the pending points taken by the site every 30 s of samples.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "journal/flight_recorder.hpp"
#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora::test_support {

inline constexpr std::int32_t journal_flight_id = 4711;
inline constexpr std::int32_t journal_pilot_id = 7;
inline constexpr const char* journal_site = "https://va.example/air/";

inline FlightPlan journal_plan() {
  FlightPlan plan;
  plan.FlightNumber = "PLM7";
  plan.Departure = "EDDF";
  plan.Arrival = "EDDM";
  plan.Aircraft = "A320";
  plan.Pax = 150;
  plan.PlannedMinutes = 55;
  return plan;
}

inline FlightSession opened_session() {
  FlightSession session(journal_plan(), nullptr);
  session.set_sim_key("xplane");
  session.opened(journal_flight_id);
  return session;
}

// 0.2 s apart, 5 samples a second like the links deliver.
inline Flight journal_flight(double cruise_s) {
  Flight flight(flight_start_t, 0.2);
  flight.parked(2).taxi(60, 15).takeoff_roll().airborne(240, 1500).airborne(cruise_s, 0).airborne(240, -1000);
  flight.touchdown(-180, 1.3, -40).taxi(40, 15).parked(6);
  return flight;
}

// Samples per simulated upload: 30 s.
inline constexpr std::size_t samples_per_upload = 150;

// One sample as the tracker handles it; the points it makes are added to `made`.
inline void fly_sample(FlightSession& session, FlightRecorder& recorder, const FlightSample& sample,
                       std::size_t index, std::vector<Position>* made = nullptr) {
  session.update(sample);
  recorder.sampled(session, sample.t);
  if (made) made->insert(made->end(), session.new_positions().begin(), session.new_positions().end());
  session.queue_new_positions();
  session.drain_events();
  if ((index + 1) % samples_per_upload == 0 && !session.state().pending_positions.empty()) {
    const std::size_t count = session.state().pending_positions.size();
    session.positions_sent(count);
    recorder.positions_sent(count, session.state());
  }
}

}  // namespace pelmora::test_support
