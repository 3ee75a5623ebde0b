// The stand-in's scripted flights, judged by the real flight session exactly as a
// tracked flight would be: the stand-in's dataref values for every path the link
// asks for, at 5 a second, through the X-Plane sample builder.
#include "xplane/flight_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/geo.hpp"
#include "session/flight_session.hpp"
#include "sim/xplane/dataref_values.hpp"
#include "sim/xplane/datarefs.hpp"
#include "sim/xplane/xplane_sample.hpp"
#include "xplane/standin_datarefs.hpp"
#include "xplane/standin_server.hpp"

namespace pelmora::tools {
namespace {

// Each flight is flown without waiting on a real clock: fly() steps through sample times, turns
// the aircraft's state at each one into dataref values, builds a FlightSample from them and feeds
// it to a FlightSession. It takes the aircraft as a function of time, so a plain script and one
// stopped by a FlightClock go down the same path. What the session concluded and how the positions
// moved come back in a Flown, which the tests compare with the scripted flight. The other tests
// read the script's states directly, with no session involved.
constexpr double heathrow_lat = 51.4700;
constexpr double heathrow_lon = -0.4543;
constexpr double northolt_lat = 51.5530;
constexpr double northolt_lon = -0.4182;
// Sample times, the number of samples and the distance allowed per step all come from this value,
// so a change here keeps them consistent.
constexpr double sample_step_s = 0.2;
// Added to each sample's elapsed seconds. The session's block times come back on this scale, so
// the tests add it to script seconds before comparing: a 5 s wait at the stand means block-off no
// earlier than 1,765,000,005.
constexpr double first_sample_t = 1'765'000'000.0;

// What one flight leaves behind. The phases, distances and excesses are gathered while it runs;
// the log lines and the last sample are copied once at the end.
struct Flown {
  FlightSession session;
  // Filled in by hand because the list otherwise grows only from Phase events, and the tests
  // expect Boarding exactly once at the front.
  std::vector<Phase> phases{Phase::Boarding};
  std::vector<std::string> lines;
  double farthest_before_takeoff_nm = 0.0;
  // It starts far below zero because the excess is negative whenever a step covers less ground
  // than its speed allows; a start of 0 would hide such results.
  double largest_step_excess_m = -1e9;  // distance moved beyond what the ground speed covers
  FlightSample last;
};

// Feeds the aircraft of each sample's time, one sample per 0.2 s, `samples` of them.
Flown fly(const std::function<AircraftState(double sample_s)>& aircraft, int samples) {
  // `samples` must be 0 or more, so that the loop runs at least once and `previous` has a value
  // when it is read at the end.
  Flown flown;
  xplane::DatarefValues values;
  std::optional<FlightSample> previous;
  // Both ends are included, so 10 samples asked for means 11 fed, at 0.0 to 2.0 s.
  for (int i = 0; i <= samples; ++i) {
    // Multiplied out from the index instead of summed step by step, so rounding errors don't build
    // up over a long flight.
    const double elapsed = i * sample_step_s;
    const AircraftState state = aircraft(elapsed);
    // A slot is a position in the link's own dataref table, and each one is set anew for every
    // sample. `values` lives across the steps, so a slot left out would keep the previous step's
    // value.
    for (std::size_t slot = 0; slot < xplane::dataref_count; ++slot) {
      // the stand-in answers a path it does not know with 0, as X-Plane does
      const auto dataref = find_dataref(xplane::datarefs[slot].path);
      EXPECT_TRUE(dataref) << "the stand-in knows " << xplane::datarefs[slot].path;
      values.set(static_cast<std::int32_t>(slot), dataref ? dataref_value(*dataref, state) : 0.0f);
    }
    // A full set of values has to be enough for a sample; if not, the flight below would be judged
    // on samples the link would not have built.
    EXPECT_TRUE(xplane::sample_due(values));
    const FlightSample sample = xplane::build_sample(values, first_sample_t + elapsed);

    flown.session.update(sample);
    // Events are read first and drained afterwards, on each step, so that a phase change is
    // recorded once and in the order it happened.
    for (const SessionEvent& event : flown.session.events()) {
      if (const auto* phase = std::get_if<Phase>(&event.value)) flown.phases.push_back(*phase);
    }
    flown.session.drain_events();

    // Checked after the session has taken in this sample, so the first sample that counts as taken
    // off is already left out. What remains is the taxi and the ground roll, measured from the
    // Heathrow reference point.
    if (!flown.session.state().took_off && sample.on_ground) {
      flown.farthest_before_takeoff_nm =
          std::max(flown.farthest_before_takeoff_nm,
                   great_circle_nm(heathrow_lat, heathrow_lon, sample.lat, sample.lon));
    }
    if (previous) {
      // A nautical mile is 1852 m.
      const double moved_m = great_circle_nm(previous->lat, previous->lon, sample.lat, sample.lon) * 1852.0;
      // The faster of the two ends is used because the speed can change within the step, and the
      // slower one would make an honest acceleration look like a jump. At 120 kt a step may cover
      // 120 * 1852 / 3600 * 0.2, about 12.3 m.
      const double covered_m = std::max(previous->gs_kts, sample.gs_kts) * 1852.0 / 3600.0 * sample_step_s;
      flown.largest_step_excess_m = std::max(flown.largest_step_excess_m, moved_m - covered_m);
    }
    previous = sample;
  }
  flown.lines = flown.session.log_lines();
  flown.last = *previous;
  return flown;
}

// Feeds the script from `offset_s` on until well after its end.
Flown fly(const FlightScript& script, double offset_s) {
  // Only the script's time is shifted; the samples are still stamped from 0. With an offset of
  // 0.137 the first samples show the script at 0.137, 0.337 and 0.537 s. The 10 s added to the
  // duration let the session see the aircraft standing parked after the end.
  return fly([&](double t) { return script.state_at(offset_s + t); },
             static_cast<int>((script.duration_s() + 10.0) / sample_step_s));
}

// The same flight held at each of `points` for `held_s` of the samples' time, on a
// clock like the stand-in's.
Flown fly_held(const FlightScript& script, std::vector<HoldPoint> points, double held_s) {
  // Any starting instant would do, as the clock is only ever given times counted from this one.
  const StandinClock::time_point t0{};
  FlightClock clock;
  clock.start(t0);
  // The first hold is set before any sample is taken, so the clock can't run past it. `points` has
  // to be in the flight's order, since each later hold is set only once the one before it is let
  // go.
  if (!points.empty()) clock.hold_at(script.hold_time_s(points.front()));
  std::optional<double> held_since;
  // This function keeps state between calls: it advances the clock, notes when a hold began and
  // removes points as they are used. It relies on fly() calling it once per sample with rising
  // times.
  const auto aircraft = [&](double t) {
    const auto now =
        t0 + std::chrono::duration_cast<StandinClock::duration>(std::chrono::duration<double>(t));
    if (!points.empty() && clock.held(now)) {
      // The wait is counted from the first sample that finds the clock held, which can be up to
      // one step after the hold time itself.
      if (!held_since) held_since = t;
      if (t - *held_since < held_s) return script.held_state(points.front());
      // On the sample that ends the wait, the code falls through to state_at() below with the
      // clock still at the hold time, so the flight goes on from where it stood without a jump.
      clock.let_go(now);
      points.erase(points.begin());
      held_since.reset();
      // The next hold is set in the same call that releases this one, before the clock has moved
      // on.
      if (!points.empty()) clock.hold_at(script.hold_time_s(points.front()));
    }
    return script.state_at(clock.elapsed_s(now));
  };
  // Worked out before fly() runs, because the aircraft function empties `points` on the way. Five
  // points held for 120 s add 600 s to the flight.
  const double held_in_all_s = held_s * static_cast<double>(points.size());
  return fly(aircraft, static_cast<int>((script.duration_s() + held_in_all_s + 10.0) / sample_step_s));
}

// Flies the profiles through the session and expects a flight with nothing held against it: each
// phase once and in order, a landing within bounds, no counter raised and no jump in position.
TEST(FlightScriptTest, EveryProfileFliesAWholeCleanFlight) {
  struct Case {
    std::string_view name;
    FlightProfile profile;
    double hold_parked_s;
    double offset_s;  // where the 5-a-second samples fall between the script's steps
  };
  // The offsets move the 0.2 s sampling grid against the script's own steps, so the result can't
  // depend on samples that happen to fall exactly on a step. The case with no wait starts the
  // flight with no time at the stand.
  const Case cases[] = {
      {"demo", demo_profile(), 5.0, 0.0},   {"demo, samples between steps", demo_profile(), 5.0, 0.137},
      {"quick", quick_profile(), 5.0, 0.0}, {"quick, no wait at the stand", quick_profile(), 0.0, 0.05},
      {"twin", twin_profile(), 5.0, 0.0},
  };
  // Compared as a whole list, so a phase that is skipped, repeated or out of order fails the test.
  const std::vector<Phase> every_phase = {Phase::Boarding, Phase::Taxi,   Phase::Takeoff,
                                          Phase::Climb,    Phase::Cruise, Phase::Descent,
                                          Phase::Landed,   Phase::TaxiIn, Phase::Arrived};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlightScript script(c.profile, c.hold_parked_s);
    const Flown flown = fly(script, c.offset_s);
    const SessionState& s = flown.session.state();

    EXPECT_EQ(flown.phases, every_phase);
    ASSERT_TRUE(s.landing);
    // the scripts flare from about 700 fpm to 100 at contact (pinned below); how much
    // of the flare a score takes in is the session's rule
    EXPECT_LE(s.landing->fpm, -90);
    // Together with the limit above, this accepts any point of the flare as the scored rate, with
    // a little room at each end, but not a climb or a harder sink.
    EXPECT_GE(s.landing->fpm, -720);
    EXPECT_NEAR(s.landing->g, 1.2, 0.05);
    EXPECT_GE(s.landing->pitch, 2.0);
    EXPECT_LE(s.landing->pitch, 8.0);

    EXPECT_FALSE(s.counters.slew_used);
    EXPECT_FALSE(s.counters.crashed);
    EXPECT_EQ(s.counters.stall_count, 0);
    EXPECT_EQ(s.counters.overspeed_seconds, 0);
    EXPECT_EQ(s.counters.speed_below_10k_seconds, 0);
    EXPECT_EQ(s.counters.sim_rate_seconds, 0);
    EXPECT_EQ(s.counters.max_sim_rate, 1.0);
    for (const std::string& line : flown.lines) EXPECT_EQ(line.find("jumped"), std::string::npos) << line;

    // The block times are optional, so their presence is asserted before they are read.
    ASSERT_TRUE(s.block_off);
    ASSERT_TRUE(s.block_on);
    EXPECT_GE(*s.block_off, first_sample_t + c.hold_parked_s);
    // One sample step of slack, because the sample that first shows the aircraft parked can come
    // up to 0.2 s after the script's own instant.
    EXPECT_LE(*s.block_on, first_sample_t + script.duration_s() + sample_step_s);
    ASSERT_TRUE(s.fuel_used_kg);
    EXPECT_GT(*s.fuel_used_kg, 0.0);

    // positions follow from the speeds: no step goes further than the ground speed
    // allows (a metre for the float positions X-Plane sends)
    EXPECT_LE(flown.largest_step_excess_m, 1.0);
    EXPECT_LE(flown.farthest_before_takeoff_nm, 1.0);
    // The last sample comes from the 10 s flown past the script's end, so this also checks that
    // the aircraft stays parked there.
    EXPECT_TRUE(flown.last.on_ground);
    EXPECT_TRUE(flown.last.parking_brake);
    EXPECT_EQ(flown.last.gs_kts, 0.0);
  }
}

TEST(FlightScriptTest, TheDemoLandsAndParksAtNortholt) {
  const FlightScript script(demo_profile(), 5.0);
  const AircraftState end = script.state_at(script.duration_s());
  EXPECT_LT(great_circle_nm(northolt_lat, northolt_lon, end.lat_deg, end.lon_deg), 1.0);
  // 38 m is about 124.7 ft.
  EXPECT_NEAR(end.alt_ft, 38.0 * 3.28084, 1.0);

  // The first Rollout state is taken as the touchdown point.
  const auto touchdown = std::find_if(script.states().begin(), script.states().end(),
                                      [](const AircraftState& s) { return s.stage == Stage::Rollout; });
  ASSERT_NE(touchdown, script.states().end());
  // past Northolt's runway 07 threshold, with room left to stop on the 1,684 m runway
  const double from_threshold_m =
      great_circle_nm(51.55066, -0.42977, touchdown->lat_deg, touchdown->lon_deg) * 1852.0;
  EXPECT_GT(from_threshold_m, 200.0);
  EXPECT_LT(from_threshold_m, 1000.0);
  EXPECT_NEAR(touchdown->heading_deg, 72.0, 0.5);

  const auto highest = std::max_element(script.states().begin(), script.states().end(),
                                        [](const auto& a, const auto& b) { return a.alt_ft < b.alt_ft; });
  EXPECT_GT(highest->alt_ft, 800.0);
  // This reads the airspeed at the highest point only, not the greatest airspeed of the flight.
  EXPECT_LT(highest->ias_kts, 250.0);
}

// The quick hop into a strong headwind, as a test of the airline's warnings
// asks for: faster through the air than 255 kt low down, so the session counts it,
// and the rest of the flight as clean as ever, ending where the calm one does.
TEST(FlightScriptTest, AHeadwindAloftIsCountedAndChangesNothingElse) {
  FlightProfile calm = quick_profile();
  // Set before the copy is made, so the two profiles differ in the headwind alone. The 40 s of
  // cruise leave room for the more than 30 s of fast flight expected below.
  calm.min_cruise_s = 40.0;
  FlightProfile windy = calm;
  windy.headwind_kts = 200.0;
  const FlightScript calm_script(calm, 5.0);
  const FlightScript windy_script(windy, 5.0);
  const Flown flown = fly(windy_script, 0.0);
  const SessionState& s = flown.session.state();
  EXPECT_EQ(flown.phases.back(), Phase::Arrived);
  ASSERT_TRUE(s.landing);
  // With 200 kt of headwind, 60 kt over the ground is already 260 kt through the air, so the low
  // flight is counted as too fast though its ground speed is modest.
  EXPECT_GT(s.counters.speed_below_10k_seconds, 30);
  EXPECT_FALSE(s.counters.slew_used);
  EXPECT_LE(flown.largest_step_excess_m, 1.0);

  // Compared exactly, here and for the end position: the wind may change the airspeed but not the
  // path over the ground or its timing.
  EXPECT_EQ(windy_script.duration_s(), calm_script.duration_s());
  const AircraftState calm_end = calm_script.state_at(calm_script.duration_s());
  const AircraftState windy_end = windy_script.state_at(windy_script.duration_s());
  EXPECT_EQ(windy_end.lat_deg, calm_end.lat_deg);
  EXPECT_EQ(windy_end.lon_deg, calm_end.lon_deg);
  const auto fastest = std::max_element(windy_script.states().begin(), windy_script.states().end(),
                                        [](const auto& a, const auto& b) { return a.ias_kts < b.ias_kts; });
  EXPECT_FALSE(fastest->on_ground);
  // At the fastest moment the gap between airspeed and ground speed has to be the wind itself,
  // give or take 2 kt.
  EXPECT_NEAR(fastest->ias_kts - fastest->gs_kts, 200.0, 2.0);
}

TEST(FlightScriptTest, EveryLandingIsAFlareFromAbout700FpmTo100AtContact) {
  for (const FlightProfile& profile : {demo_profile(), quick_profile(), twin_profile()}) {
    SCOPED_TRACE(profile.name);
    const FlightScript script(profile, 5.0);
    const auto& states = script.states();
    const auto lift_off =
        std::find_if(states.begin(), states.end(), [](const AircraftState& s) { return !s.on_ground; });
    // The search starts at lift-off because the aircraft also stands on the ground at the stand;
    // from the beginning it would find that instead of the landing.
    const auto contact =
        std::find_if(lift_off, states.end(), [](const AircraftState& s) { return s.on_ground; });
    ASSERT_NE(lift_off, states.end());
    ASSERT_NE(contact, states.end());
    // There is always a state before `contact` here: it was searched for from an airborne state,
    // so it comes at least one state after lift-off.
    const AircraftState& last_airborne = *std::prev(contact);
    EXPECT_FALSE(last_airborne.on_ground);
    EXPECT_NEAR(last_airborne.vs_fpm, -100.0, 50.0) << "within a 0.1 s step of contact";
    EXPECT_LT(last_airborne.agl_ft, 1.0);
    const double before_s = 2.5;
    // Taken relative to the last airborne state and not to contact, so the 2.5 s reach back from
    // the same state whose sink was just checked.
    const AircraftState earlier = script.state_at(last_airborne.t_s - before_s);
    EXPECT_FALSE(earlier.on_ground);
    EXPECT_NEAR(earlier.vs_fpm, -700.0, 150.0) << "the sink 2.5 s before contact";
    // the sink eases all the way down
    for (auto s = states.begin() + (contact - states.begin()) - 20; s + 1 < contact; ++s)
      EXPECT_GE((s + 1)->vs_fpm, s->vs_fpm - 0.5) << "at " << s->t_s << " s";
  }
}

TEST(FlightScriptTest, TheTwinTaxisInOnItsSecondEngineAndHoldsOnTheWay) {
  const FlightScript script(twin_profile(), 5.0);
  const auto& states = script.states();
  const auto taxi_in = std::find_if(states.begin(), states.end(),
                                    [](const AircraftState& s) { return s.stage == Stage::TaxiIn; });
  ASSERT_NE(taxi_in, states.end());
  double stopped_s = 0.0;
  double longest_stop_s = 0.0;
  // The walk ends at the first state of another stage, so later standing still at the arrival
  // stand isn't counted as a hold.
  for (auto s = taxi_in; s != states.end() && s->stage == Stage::TaxiIn; ++s) {
    EXPECT_EQ(s->engine_count, 2);
    EXPECT_TRUE(s->first_engine_shut_down);
    EXPECT_TRUE(s->engine_running) << "the second engine";
    EXPECT_FALSE(s->parking_brake);
    // Counts the current unbroken stop and starts again from 0 as soon as the aircraft moves.
    // Thirty stopped states in a row at 0.1 s each make the 3 s looked for below.
    stopped_s = s->gs_kts == 0.0 ? stopped_s + FlightScript::step_s : 0.0;
    longest_stop_s = std::max(longest_stop_s, stopped_s);
  }
  EXPECT_NEAR(longest_stop_s, 3.0, 0.25) << "a 3 s hold at a holding point, brake off";
  const auto before_landing = std::find_if(states.begin(), states.end(),
                                           [](const AircraftState& s) { return s.stage == Stage::Climb; });
  ASSERT_NE(before_landing, states.end());
  EXPECT_FALSE(before_landing->first_engine_shut_down) << "both engines fly";
  EXPECT_TRUE(states.back().parking_brake);
}

TEST(FlightScriptTest, StaysParkedBeforeTheStartAndAfterTheEnd) {
  const FlightScript script(demo_profile(), 5.0);
  const AircraftState parked = script.state_at(0.0);
  EXPECT_NEAR(parked.lat_deg, 51.4713, 1e-4);
  EXPECT_NEAR(parked.lon_deg, -0.4530, 1e-4);
  // 25 m is about 82.0 ft.
  EXPECT_NEAR(parked.alt_ft, 25.0 * 3.28084, 0.3);
  EXPECT_EQ(parked.agl_ft, 0.0);
  EXPECT_TRUE(parked.on_ground);
  EXPECT_TRUE(parked.parking_brake);
  EXPECT_TRUE(parked.engine_running);
  EXPECT_EQ(parked.engine_count, 2);

  EXPECT_TRUE(script.ended(script.duration_s()));
  // The end itself counts as ended, while a second before it does not.
  EXPECT_FALSE(script.ended(script.duration_s() - 1.0));
  const AircraftState end = script.state_at(script.duration_s());
  // Times outside the script are held at its nearest end: 600 s late still gives the final
  // position, and the negative time below gives the first one.
  const AircraftState long_after = script.state_at(script.duration_s() + 600.0);
  EXPECT_EQ(long_after.lat_deg, end.lat_deg);
  EXPECT_EQ(long_after.lon_deg, end.lon_deg);
  EXPECT_EQ(long_after.gs_kts, 0.0);
  EXPECT_EQ(script.state_at(-3.0).lat_deg, parked.lat_deg);
}

TEST(FlightScriptTest, EachHoldPointHoldsTheAircraftSteadyWhereItsNameSays) {
  // The order matters: the loop below expects each hold time to be later than the one before it.
  constexpr HoldPoint in_order[] = {HoldPoint::Parked, HoldPoint::Cruise, HoldPoint::Final, HoldPoint::Landed,
                                    HoldPoint::Arrived};
  for (const FlightProfile& profile : {quick_profile(), demo_profile(), twin_profile()}) {
    SCOPED_TRACE(profile.name);
    const FlightScript script(profile, 5.0);
    // Below any script time, so the first point passes even with a hold time of 0.
    double before = -1.0;
    for (const HoldPoint point : in_order) {
      SCOPED_TRACE(hold_point_name(point));
      EXPECT_GT(script.hold_time_s(point), before) << "in the flight's order";
      before = script.hold_time_s(point);
      EXPECT_LT(before, script.duration_s());
      const AircraftState held = script.held_state(point);
      // The same instant without the hold. The hold may change the speed on the ground but not the
      // place or the height.
      const AircraftState there = script.state_at(before);
      EXPECT_EQ(held.lat_deg, there.lat_deg) << "held where the flight is";
      EXPECT_EQ(held.alt_ft, there.alt_ft);
      if (held.on_ground) {
        EXPECT_EQ(held.gs_kts, 0.0) << "standing still";
      } else {
        // In the air the held aircraft keeps its speed although its position stands still, so a
        // session sees it flying and not stopped in mid-air.
        EXPECT_EQ(held.gs_kts, there.gs_kts);
      }
    }
    const AircraftState parked = script.held_state(HoldPoint::Parked);
    EXPECT_TRUE(parked.on_ground && parked.parking_brake);
    EXPECT_EQ(parked.stage, Stage::Parked);
    EXPECT_NEAR(script.hold_time_s(HoldPoint::Parked), 5.0, FlightScript::step_s + 1e-9) << "after the wait";
    const AircraftState cruise = script.held_state(HoldPoint::Cruise);
    EXPECT_FALSE(cruise.on_ground);
    EXPECT_EQ(cruise.stage, Stage::Cruise);
    EXPECT_LT(std::abs(cruise.vs_fpm), 20.0) << "level";
    const AircraftState final = script.held_state(HoldPoint::Final);
    EXPECT_FALSE(final.on_ground);
    EXPECT_EQ(final.stage, Stage::Descent) << "above the flare";
    EXPECT_LT(final.vs_fpm, -300.0);
    // The hold on final has to be no higher than half the cruise height, with 1 ft to spare: for a
    // cruise at 1000 ft that is 501 ft at most.
    EXPECT_LE(final.agl_ft, profile.cruise_agl_ft / 2.0 + 1.0);
    const AircraftState landed = script.held_state(HoldPoint::Landed);
    EXPECT_TRUE(landed.on_ground);
    EXPECT_EQ(landed.stage, Stage::Rollout);
    const AircraftState arrived = script.held_state(HoldPoint::Arrived);
    EXPECT_TRUE(arrived.on_ground && arrived.parking_brake);
    EXPECT_EQ(arrived.stage, Stage::ParkedAtArrival);
  }
}

TEST(FlightScriptTest, AFlightHeldAtEveryPointIsStillAWholeCleanFlight) {
  const std::vector<HoldPoint> every_point = {HoldPoint::Parked, HoldPoint::Cruise, HoldPoint::Final,
                                              HoldPoint::Landed, HoldPoint::Arrived};
  const std::vector<Phase> every_phase = {Phase::Boarding, Phase::Taxi,   Phase::Takeoff,
                                          Phase::Climb,    Phase::Cruise, Phase::Descent,
                                          Phase::Landed,   Phase::TaxiIn, Phase::Arrived};
  constexpr double held_s = 120.0;
  for (const FlightProfile& profile : {quick_profile(), demo_profile()}) {
    SCOPED_TRACE(profile.name);
    const FlightScript script(profile, 5.0);
    // Flown without holds to give the parking place that the held flight must also reach.
    const Flown unheld = fly(script, 0.0);
    const Flown held = fly_held(script, every_point, held_s);
    const SessionState& s = held.session.state();

    EXPECT_EQ(held.phases, every_phase);
    ASSERT_TRUE(s.landing);
    // the same flare, sampled at other instants of it
    EXPECT_LE(s.landing->fpm, -90);
    EXPECT_GE(s.landing->fpm, -720);
    EXPECT_FALSE(s.counters.slew_used);
    for (const std::string& line : held.lines) EXPECT_EQ(line.find("jumped"), std::string::npos) << line;
    // the flight goes on where it stopped: no step goes further than the speeds allow
    EXPECT_LE(held.largest_step_excess_m, 1.0);
    ASSERT_TRUE(s.block_off);
    // The script's 5 s wait and the 120 s hold add up, so block-off comes at least 125 s after the
    // first sample.
    EXPECT_GE(*s.block_off, first_sample_t + 5.0 + held_s) << "held at the stand";
    ASSERT_TRUE(s.block_on);
    // A thousandth of a nautical mile is about 1.9 m.
    EXPECT_NEAR(great_circle_nm(held.last.lat, held.last.lon, unheld.last.lat, unheld.last.lon), 0.0, 1e-3)
        << "parked where the unheld flight parks";
  }
}

}  // namespace
}  // namespace pelmora::tools
