// Builds the sample flight leg by leg; values ramp linearly within a leg.
#include "sample_flight_path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmora {

namespace {

constexpr double departure_elevation_ft = 364.0;
constexpr double arrival_elevation_ft = 364.0;

// The legs are written as positional lists, so the order of these fields matters. Values left off
// the end take the defaults: brake released, engines running, 0.25 kg/s.
struct Leg {
  double seconds = 0;
  bool on_ground = true;
  double gs_from = 0, gs_to = 0;
  double vs_fpm = 0;
  double pitch = 0;
  bool parking_brake = false;
  bool engine_running = true;
  double fuel_kg_per_s = 0.25;
};

// Holds the next sample to be written in now_. A leg stores it and then advances it, so the
// following leg carries on from where this one stopped.
class Builder {
 public:
  explicit Builder(const SampleFlightOptions& o) : o_(o) {
    now_.t = o.start_t;
    now_.lat = o.lat;
    now_.lon = o.lon;
    now_.alt_ft = departure_elevation_ft;
    now_.hdg = o.hdg;
    now_.fuel_kg = 9000.0;
    now_.on_ground = true;
  }

  void fly(const Leg& leg) {
    // Rounds to whole steps, with at least one: 30 s at 0.2 s makes 150 samples.
    const long n = std::max(1L, std::lround(leg.seconds / o_.step_s));
    for (long i = 0; i < n; ++i) {
      // Dividing by n - 1 makes the last sample land exactly on gs_to. A single-sample leg takes
      // gs_to directly, which avoids dividing by zero.
      const double f = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 1.0;
      now_.on_ground = leg.on_ground;
      now_.gs_kts = leg.gs_from + (leg.gs_to - leg.gs_from) * f;
      now_.vs_fpm = leg.vs_fpm;
      now_.pitch = leg.pitch;
      now_.parking_brake = leg.parking_brake;
      now_.engine_running = leg.engine_running;
      now_.ias_kts = indicated(now_.gs_kts, now_.alt_ft);
      now_.g = leg.on_ground ? 1.0 : 1.0 + 0.01 * std::sin(now_.t);
      // Stored before advancing, so the flight's first sample has the start time and position.
      samples_.push_back(now_);
      advance(leg);
    }
  }

  // Climbs or descends at `vs_fpm` until `alt_ft` is reached.
  void fly_to(double alt_ft, double vs_fpm, double gs_from, double gs_to, double pitch) {
    // vs_fpm must not be zero and its sign must point towards alt_ft, because the duration ignores
    // the sign. From 364 to 10,000 ft at 2200 fpm takes 262.8 s, or 1314 samples.
    const double seconds = std::abs(alt_ft - now_.alt_ft) / std::abs(vs_fpm) * 60.0;
    fly({seconds, false, gs_from, gs_to, vs_fpm, pitch, false, true, 1.2});
    // Rounding to whole steps can miss the target slightly, so the altitude is set exactly for the
    // next leg.
    now_.alt_ft = alt_ft;
  }

  // Adds one sample that is on the ground yet still carries the sink rate. Time moves on
  // afterwards but the position does not.
  void touch_down(double fpm) {
    FlightSample s = now_;
    s.on_ground = true;
    s.vs_fpm = fpm;
    s.gs_kts = 132;
    s.ias_kts = 132;
    s.g = 1.18;
    s.pitch = 3.5;
    s.alt_ft = arrival_elevation_ft;
    samples_.push_back(s);
    now_ = s;
    now_.t += o_.step_s;
  }

  double alt() const { return now_.alt_ft; }
  std::vector<FlightSample> take() { return std::move(samples_); }

 private:
  // Indicated airspeed falls behind ground speed as the air thins (no wind).
  static double indicated(double gs_kts, double alt_ft) { return gs_kts / (1.0 + 0.02 * alt_ft / 1000.0); }

  void advance(const Leg& leg) {
    const double dt = o_.step_s;
    const double nm = now_.gs_kts * dt / 3600.0;
    const double hdg = now_.hdg * std::numbers::pi / 180.0;
    now_.lat += nm * std::cos(hdg) / 60.0;
    // A degree of longitude shrinks with the cosine of the latitude, hence the extra division; 60
    // nm make a degree of latitude.
    now_.lon += nm * std::sin(hdg) / 60.0 / std::cos(now_.lat * std::numbers::pi / 180.0);
    if (!leg.on_ground) now_.alt_ft += leg.vs_fpm * dt / 60.0;
    now_.fuel_kg = std::max(0.0, now_.fuel_kg - leg.fuel_kg_per_s * dt);
    now_.t += dt;
  }

  SampleFlightOptions o_;
  FlightSample now_;
  std::vector<FlightSample> samples_;
};

}  // namespace

std::vector<FlightSample> make_sample_flight(const SampleFlightOptions& o) {
  Builder b(o);
  // Boarding at the gate: brake set, engines started halfway through.
  b.fly({30, true, 0, 0, 0, 0, true, false, 0.0});
  b.fly({30, true, 0, 0, 0, 0, true, true, 0.1});
  b.fly({45, true, 3, 3, 0, 0});                       // pushback
  b.fly({150, true, 15, 15, 0, 0});                    // taxi out
  b.fly({10, true, 15, 5, 0, 0});                      // lining up
  b.fly({32, true, 20, 150, 0, 0, false, true, 1.5});  // take-off roll
  // Initial climb held to 250 kt below 10,000 ft.
  b.fly_to(10000, 2200, 160, 290, 9);
  b.fly_to(o.cruise_alt_ft, 1800, 300, 470, 6);
  b.fly({o.cruise_s, false, 470, 470, 0, 2.5, false, true, 0.7});
  b.fly_to(11000, -2200, 460, 320, 0);
  b.fly_to(3000, -1500, 280, 230, 1);  // below 10,000 ft, gs drops under 255 kt
  // Ends 50 ft above the field to leave room for the flare; touch_down then sets the field's own
  // elevation.
  b.fly_to(arrival_elevation_ft + 50, -700, 150, 140, 3);
  b.fly({2, false, 138, 134, o.touchdown_fpm, 4.5});  // flare
  b.touch_down(o.touchdown_fpm);
  b.fly({25, true, 128, 25, 0, 0});  // roll-out
  b.fly({120, true, 15, 15, 0, 0});  // taxi in
  b.fly({6, true, 10, 0, 0, 0});     // into the stand
  b.fly({5, true, 0, 0, 0, 0, true, true, 0.1});
  // The flight ends with the brake set and the engines off.
  b.fly({5, true, 0, 0, 0, 0, true, false, 0.0});
  return b.take();
}

}  // namespace pelmora
