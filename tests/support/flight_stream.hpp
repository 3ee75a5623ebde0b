// Builds sample streams for tests in a few words:
//   Flight().parked().taxi(20, 15).takeoff_roll().airborne(30, 1500).touchdown(-180)
// Samples come every `step_s` seconds of sample time; the aircraft moves north at
// its ground speed and climbs at its vertical speed, so consecutive samples never
// look like a jump.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "session/flight_session.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora::test_support {

inline constexpr double flight_start_t = 1'765'000'000.0;

class Flight {
 public:
  explicit Flight(double start_t = flight_start_t, double step_s = 0.25) : t_(start_t), step_s_(step_s) {
    now_.lat = 50.0;
    now_.lon = 8.5;
    now_.alt_ft = 360.0;
    now_.fuel_kg = 6000.0;
    now_.on_ground = true;
    now_.parking_brake = true;
    now_.engine_running = true;
  }

  // Changes the aircraft for every following sample.
  Flight& with(const std::function<void(FlightSample&)>& change) {
    change(now_);
    return *this;
  }
  // One sample with a change that applies to it alone (its time included).
  Flight& once(const std::function<void(FlightSample&)>& change) {
    FlightSample s = now_;
    s.t = t_;
    change(s);
    emit(s);
    return *this;
  }
  // Samples for `seconds` with the aircraft as it is.
  Flight& hold(double seconds) {
    const long n = std::lround(seconds / step_s_);
    for (long i = 0; i < n; ++i) emit_now();
    return *this;
  }
  // Sample time passes without samples (a paused or frozen link).
  Flight& gap(double seconds) {
    t_ += seconds;
    return *this;
  }
  Flight& at(double t) {
    t_ = t;
    return *this;
  }

  Flight& parked(double seconds = 1.0) {
    ground(0.0);
    now_.parking_brake = true;
    return hold(seconds);
  }
  Flight& taxi(double seconds, double gs_kts) {
    ground(gs_kts);
    return hold(seconds);
  }
  // Accelerates from 45 to 140 kt on the runway.
  Flight& takeoff_roll() {
    for (double gs = 45.0; gs <= 140.0; gs += 5.0) {
      ground(gs);
      emit_now();
    }
    return *this;
  }
  Flight& airborne(double seconds, double vs_fpm, double gs_kts = 250.0) {
    now_.on_ground = false;
    now_.parking_brake = false;
    now_.gs_kts = gs_kts;
    now_.ias_kts = gs_kts;
    now_.vs_fpm = vs_fpm;
    now_.pitch = vs_fpm > 0 ? 8.0 : 2.0;
    return hold(seconds);
  }
  // A flare of 1.75 s descending at `vs_fpm`, then the first sample with the
  // wheels on the runway, which reads `contact_fpm` when given (the rate after
  // the wheels stopped the aircraft).
  Flight& touchdown(double vs_fpm, double g = 1.25, std::optional<double> contact_fpm = {}) {
    now_.on_ground = false;
    now_.vs_fpm = vs_fpm;
    hold(1.75);
    const double pitch = now_.pitch;
    ground(130.0);
    now_.pitch = pitch;
    now_.vs_fpm = contact_fpm.value_or(vs_fpm);
    now_.g = g;
    emit_now();
    now_.vs_fpm = 0.0;
    now_.g = 1.0;
    now_.pitch = 0.0;
    return *this;
  }

  // Time of the next sample.
  double t() const { return t_; }
  FlightSample& now() { return now_; }
  const std::vector<FlightSample>& samples() const { return samples_; }

 private:
  void ground(double gs_kts) {
    now_.on_ground = true;
    now_.parking_brake = false;
    now_.gs_kts = gs_kts;
    now_.ias_kts = gs_kts;
    now_.vs_fpm = 0.0;
    now_.pitch = 0.0;
  }
  void emit_now() {
    now_.t = t_;
    emit(now_);
  }
  void emit(const FlightSample& s) {
    samples_.push_back(s);
    t_ += step_s_;
    if (std::isfinite(now_.gs_kts)) now_.lat += now_.gs_kts * step_s_ / 3600.0 / 60.0;
    if (!now_.on_ground && std::isfinite(now_.vs_fpm)) now_.alt_ft += now_.vs_fpm * step_s_ / 60.0;
  }

  double t_;
  double step_s_;
  FlightSample now_;
  std::vector<FlightSample> samples_;
};

// Feeds samples the way the tracker does: update, then collect lines and points.
inline void feed(FlightSession& session, const std::vector<FlightSample>& samples) {
  for (const FlightSample& s : samples) {
    session.update(s);
    session.drain_events();
    session.queue_new_positions();
  }
}
inline void feed(FlightSession& session, const Flight& flight) {
  feed(session, flight.samples());
}

}  // namespace pelmora::test_support
