// The stand-in library's scripted flight: when it is asked for, which step is due
// at a given moment, and what the link makes of the frames.
#include "sim_msfs/scripted_flight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "sim/msfs/data_definition.hpp"
#include "sim/msfs/msfs_data_block.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "support/temp_folder.hpp"

namespace pelmora::testing {
namespace {

namespace sc = simconnect;

struct EnvironmentCase {
  const char* name;
  std::optional<std::string> flight, hold, start, events, aircraft;
  bool asked;
  double hold_s;
  std::optional<double> start_unix;
  std::size_t event_count = 0;
};

constexpr const char* environment_names[] = {
    "PELMORA_FAKE_SIMCONNECT_FLIGHT", "PELMORA_FAKE_SIMCONNECT_HOLD",     "PELMORA_FAKE_SIMCONNECT_START",
    "PELMORA_FAKE_SIMCONNECT_EVENTS", "PELMORA_FAKE_SIMCONNECT_AIRCRAFT",
};

class ScriptedFlightEnvironment : public ::testing::TestWithParam<EnvironmentCase> {
 protected:
  void TearDown() override {
    for (const char* name : environment_names) set_environment(name, std::nullopt);
  }
};

TEST_P(ScriptedFlightEnvironment, ReadsWhatIsAskedFor) {
  const auto& c = GetParam();
  const std::optional<std::string> values[] = {c.flight, c.hold, c.start, c.events, c.aircraft};
  for (std::size_t i = 0; i < std::size(environment_names); ++i)
    set_environment(environment_names[i], values[i]);
  const auto setup = scripted_flight_from_environment();
  ASSERT_EQ(setup.has_value(), c.asked);
  if (!setup) return;
  EXPECT_EQ(setup->profile, *c.flight);
  EXPECT_EQ(setup->hold_parked_s, c.hold_s);
  EXPECT_EQ(setup->start_unix, c.start_unix);
  EXPECT_EQ(setup->events.size(), c.event_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedFlightEnvironment,
    ::testing::Values(EnvironmentCase{"nothing", {}, {}, {}, {}, {}, false, 0, {}},
                      EnvironmentCase{"quick", "quick", {}, {}, {}, {}, true, 5.0, {}},
                      EnvironmentCase{"all", "demo", "20", "1765000000.5", "30:Pause_EX1=8;40:Pause_EX1=0",
                                      "twin-in-on-engine-2", true, 20.0, 1765000000.5, 2},
                      EnvironmentCase{"bad_hold", "quick", "-1", {}, {}, {}, false, 0, {}},
                      EnvironmentCase{"bad_start", "quick", {}, "soon", {}, {}, false, 0, {}},
                      EnvironmentCase{"bad_events", "quick", {}, {}, "30:Pause_EX1", {}, false, 0, {}},
                      EnvironmentCase{"bad_aircraft", "quick", {}, {}, {}, "glider", false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedFlight, AnUnknownProfileFliesNothing) {
  EXPECT_EQ(ScriptedFlight::make({.profile = "airshow"}), nullptr);
}

// A frame as the link reads it, through the link's own definition registered with the stand-in.
FlightSample sample_of(const standin::Aircraft& aircraft) {
  standin::Definition definition;
  for (const auto& entry : sc::aircraft_definition_entries)
    EXPECT_FALSE(definition.add(entry.variable, entry.unit, entry.data_type)) << entry.variable;
  const auto decoded = decode_msfs_data_block(definition.block(aircraft));
  EXPECT_TRUE(decoded);
  return msfs_flight_sample(decoded.value_or(MsfsDataBlock{}), 0, false);
}

// Steps are due one by one at their time since the start, and none is skipped.
TEST(ScriptedFlight, HandsOutEachStepAtItsTime) {
  constexpr double start = 1'000'000.0;
  auto flight = ScriptedFlight::make({.profile = "quick", .hold_parked_s = 5.0, .start_unix = start});
  ASSERT_NE(flight, nullptr);
  EXPECT_FALSE(flight->next_frame(start + 1.0)) << "not begun";

  flight->begin(start + 12.34);  // a bridge started late joins the flight where it is
  const auto& states = flight->script().states();
  const auto first = flight->next_frame(start + 12.34);
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(sample_of(*first).lat, states[123].lat_deg);
  EXPECT_FALSE(flight->next_frame(start + 12.39)) << "step 124 is not due yet";
  // Late: the steps come one after another to catch up.
  EXPECT_DOUBLE_EQ(sample_of(*flight->next_frame(start + 13.0)).lat, states[124].lat_deg);
  EXPECT_DOUBLE_EQ(sample_of(*flight->next_frame(start + 13.0)).lat, states[125].lat_deg);
}

// Held at a point, the flight hands out the same aircraft until the release, then
// goes on from where it stopped; a process that begins later, with the same start,
// finds it where the first one has it, held or not.
TEST(ScriptedFlight, HeldAtAPointUntilReleasedAndGoesOnAlikeInEveryProcess) {
  const TempFolder scratch("pelmora-scripted-holds-");
  const std::filesystem::path& folder = scratch.path();
  constexpr double start = 1'000'000.0;
  const ScriptedFlightSetup setup{.profile = "quick",
                                  .hold_parked_s = 5.0,
                                  .start_unix = start,
                                  .events = {{20.0, "Pause_EX1", 8}},
                                  .hold_at = {tools::HoldPoint::Parked},
                                  .holds = folder.string()};
  auto flight = ScriptedFlight::make(setup);
  ASSERT_NE(flight, nullptr);
  const auto& states = flight->script().states();
  const auto held_step = static_cast<std::size_t>(
      std::lround(flight->script().hold_time_s(tools::HoldPoint::Parked) / tools::FlightScript::step_s));
  ASSERT_GT(held_step + 1, 0u);
  flight->begin(start);
  // the link asks for frames all the time
  double asked = start;
  const auto frames_until = [&](double until) {
    std::vector<FlightSample> frames;
    for (; asked <= until; asked += 0.01) {
      while (const auto frame = flight->next_frame(asked)) frames.push_back(sample_of(*frame));
    }
    return frames;
  };
  const auto status = [&] {
    std::ifstream in(folder / "status");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_EQ(frames_until(start + held_step * 0.1 - 0.005).size(), held_step);
  EXPECT_EQ(status(), "") << "not reached yet";

  const auto held = frames_until(start + 60.0);
  EXPECT_NEAR(static_cast<double>(held.size()), 600.0 - static_cast<double>(held_step), 2.0)
      << "one frame per step of time";
  for (const auto& frame : held) {
    EXPECT_TRUE(frame.on_ground && frame.parking_brake);
    EXPECT_DOUBLE_EQ(frame.lat, states[held_step].lat_deg);
  }
  EXPECT_EQ(status(), "reached parked\n");
  EXPECT_TRUE(flight->due_events(start + 100.0).empty()) << "the flight's events wait with it";

  // released at 70 s: 70 s less the 5 s it took to reach the point were spent held
  const double released = start + 70.0;
  std::ofstream(folder / "release-parked") << std::fixed << released << "\n";
  const double held_s = released - (start + held_step * 0.1);
  const auto after = frames_until(start + held_step * 0.1 + held_s + 1.0 + 1e-6);
  ASSERT_FALSE(after.empty());
  EXPECT_DOUBLE_EQ(after.back().lat, states[held_step + 10].lat_deg) << "a second after the release";
  EXPECT_EQ(flight->due_events(start + 20.0 + held_s - 0.01).size(), 0u);
  EXPECT_EQ(flight->due_events(start + 20.0 + held_s).size(), 1u);

  // another process, begun later with the same start, flies the same step now
  auto later = ScriptedFlight::make(setup);
  const double now = start + held_step * 0.1 + held_s + 3.0 + 1e-6;
  later->begin(now);
  const auto first = later->next_frame(now);
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(sample_of(*first).lat, states[held_step + 30].lat_deg);
}

TEST(ScriptedFlight, EventsComeAtTheirTimes) {
  auto flight =
      ScriptedFlight::make({.profile = "quick",
                            .start_unix = 0.0,
                            .events = {{1.0, "Pause_EX1", 8}, {2.0, "Pause_EX1", 0}, {9.0, "Sim", 0}}});
  ASSERT_NE(flight, nullptr);
  EXPECT_TRUE(flight->due_events(5.0).empty()) << "not begun";
  flight->begin(1.5);  // what was due before it began is not sent
  EXPECT_TRUE(flight->due_events(1.9).empty());
  const auto due = flight->due_events(2.0);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].data, 0u);
  EXPECT_EQ(flight->due_events(20.0).size(), 1u);
  EXPECT_TRUE(flight->due_events(30.0).empty());
}

// The whole flight as the link reads it: parked with the brake set, airborne, one
// touchdown whose velocity the simulator writes a few frames after contact and
// keeps, parked again for good. The twin taxies in on its second engine.
TEST(ScriptedFlight, FliesAWholeFlightTheLinkCanRead) {
  for (const bool twin : {false, true}) {
    SCOPED_TRACE(twin ? "twin" : "single");
    auto flight = ScriptedFlight::make({.profile = "quick",
                                        .hold_parked_s = 2.0,
                                        .start_unix = 0.0,
                                        .touchdown_delay_steps = 3,
                                        .twin_in_on_engine_2 = twin});
    ASSERT_NE(flight, nullptr);
    flight->begin(0.0);
    const double end = flight->script().duration_s() + 5.0;
    std::optional<double> measured_fpm;
    bool airborne = false;
    int landings = 0;
    int frames_since_contact = -1;
    bool engine_1_off_taxiing_in = false;
    FlightSample last;
    for (double now = 0.0; now <= end; now += 0.1) {
      while (const auto frame = flight->next_frame(now + 1e-9)) {
        const auto sample = sample_of(*frame);
        if (!sample.on_ground) {
          airborne = true;
          EXPECT_FALSE(sample.touchdown_fpm) << "in the air at " << now;
        } else if (airborne) {
          airborne = false;
          ++landings;
          frames_since_contact = 0;
          EXPECT_FALSE(sample.touchdown_fpm) << "not yet written at contact";
        } else if (frames_since_contact >= 0 && ++frames_since_contact == 3) {
          measured_fpm = sample.touchdown_fpm;
        }
        if (landings == 1 && sample.gs_kts > 5 && frame->get("GENERAL ENG COMBUSTION:1") == 0.0) {
          engine_1_off_taxiing_in = true;
          EXPECT_TRUE(sample.engine_running) << "on engine 2";
        }
        last = sample;
      }
    }
    EXPECT_EQ(landings, 1);
    ASSERT_TRUE(measured_fpm);
    EXPECT_LT(*measured_fpm, -30.0);
    EXPECT_GT(*measured_fpm, -300.0);
    EXPECT_TRUE(last.on_ground);
    EXPECT_TRUE(last.parking_brake);
    EXPECT_EQ(last.gs_kts, 0.0);
    EXPECT_EQ(last.touchdown_fpm, measured_fpm) << "kept until the next touchdown";
    EXPECT_EQ(engine_1_off_taxiing_in, twin);
  }
}

}  // namespace
}  // namespace pelmora::testing
