// The stand-in library's scripted flight: when it is asked for, which step is due
// at a given moment, and what the link makes of the records.
#include "sim_msfs/scripted_flight.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "sim/msfs/msfs_data_block.hpp"
#include "sim/msfs/simconnect_records.hpp"
#include "sim_msfs/fake_simconnect.hpp"

namespace pelmora::testing {
namespace {

struct EnvironmentCase {
  const char* name;
  std::optional<std::string> flight, hold, start;
  bool asked;
  double hold_s;
  std::optional<double> start_unix;
};

class ScriptedFlightEnvironment : public ::testing::TestWithParam<EnvironmentCase> {
 protected:
  void TearDown() override {
    for (const char* name :
         {"PELMORA_FAKE_SIMCONNECT_FLIGHT", "PELMORA_FAKE_SIMCONNECT_HOLD", "PELMORA_FAKE_SIMCONNECT_START"})
      set_environment(name, std::nullopt);
  }
};

TEST_P(ScriptedFlightEnvironment, ReadsWhatIsAskedFor) {
  const auto& c = GetParam();
  set_environment("PELMORA_FAKE_SIMCONNECT_FLIGHT", c.flight);
  set_environment("PELMORA_FAKE_SIMCONNECT_HOLD", c.hold);
  set_environment("PELMORA_FAKE_SIMCONNECT_START", c.start);
  const auto setup = scripted_flight_from_environment();
  ASSERT_EQ(setup.has_value(), c.asked);
  if (!setup) return;
  EXPECT_EQ(setup->profile, *c.flight);
  EXPECT_EQ(setup->hold_parked_s, c.hold_s);
  EXPECT_EQ(setup->start_unix, c.start_unix);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedFlightEnvironment,
    ::testing::Values(EnvironmentCase{"nothing", std::nullopt, std::nullopt, std::nullopt, false, 0, {}},
                      EnvironmentCase{"quick", "quick", std::nullopt, std::nullopt, true, 5.0, {}},
                      EnvironmentCase{"all", "demo", "20", "1765000000.5", true, 20.0, 1765000000.5},
                      EnvironmentCase{"bad_hold", "quick", "-1", std::nullopt, false, 0, {}},
                      EnvironmentCase{"bad_start", "quick", std::nullopt, "soon", false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedFlight, AnUnknownProfileFliesNothing) {
  EXPECT_EQ(ScriptedFlight::make({.profile = "airshow"}), nullptr);
}

FlightSample sample_of(const std::vector<std::byte>& record, double t) {
  const auto parsed = simconnect::parse_record(record);
  const auto& data = std::get<simconnect::ObjectDataRecord>(*parsed);
  return msfs_flight_sample(decode_msfs_data_block(data.data_block), t, false);
}

// Steps are due one by one at their time since the start, and none is skipped.
TEST(ScriptedFlight, HandsOutEachStepAtItsTime) {
  constexpr double start = 1'000'000.0;
  auto flight = ScriptedFlight::make({.profile = "quick", .hold_parked_s = 5.0, .start_unix = start});
  ASSERT_NE(flight, nullptr);
  EXPECT_FALSE(flight->next_record(start + 1.0, 7)) << "not begun";

  flight->begin(start + 12.34);  // a bridge started late joins the flight where it is
  const auto& states = flight->script().states();
  const auto first = flight->next_record(start + 12.34, 7);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<simconnect::ObjectDataRecord>(*simconnect::parse_record(*first)).request, 7u);
  EXPECT_DOUBLE_EQ(sample_of(*first, 0).lat, states[123].lat_deg);
  EXPECT_FALSE(flight->next_record(start + 12.39, 7)) << "step 124 is not due yet";
  // Late: the steps come one after another to catch up.
  EXPECT_DOUBLE_EQ(sample_of(*flight->next_record(start + 13.0, 7), 0).lat, states[124].lat_deg);
  EXPECT_DOUBLE_EQ(sample_of(*flight->next_record(start + 13.0, 7), 0).lat, states[125].lat_deg);
}

// The whole flight as the link reads it: parked with the brake set, airborne, one
// touchdown whose rate the simulator measured, parked again for good.
TEST(ScriptedFlight, FliesAWholeFlightTheLinkCanRead) {
  auto flight = ScriptedFlight::make({.profile = "quick", .hold_parked_s = 2.0, .start_unix = 0.0});
  ASSERT_NE(flight, nullptr);
  flight->begin(0.0);
  const double end = flight->script().duration_s() + 5.0;
  std::optional<double> touchdown_fpm;
  bool airborne = false;
  int landings = 0;
  FlightSample last;
  for (double now = 0.0; now <= end; now += 0.1) {
    while (const auto record = flight->next_record(now + 1e-9, 0)) {
      const auto sample = sample_of(*record, now);
      if (!sample.on_ground) {
        airborne = true;
        EXPECT_FALSE(sample.touchdown_fpm) << "in the air at " << now;
      } else if (airborne) {
        airborne = false;
        ++landings;
        touchdown_fpm = sample.touchdown_fpm;
      }
      last = sample;
    }
  }
  EXPECT_EQ(landings, 1);
  ASSERT_TRUE(touchdown_fpm);
  EXPECT_LT(*touchdown_fpm, -30.0);
  EXPECT_GT(*touchdown_fpm, -300.0);
  EXPECT_TRUE(last.on_ground);
  EXPECT_TRUE(last.parking_brake);
  EXPECT_EQ(last.gs_kts, 0.0);
  EXPECT_EQ(last.touchdown_fpm, touchdown_fpm) << "kept until the next touchdown";
}

}  // namespace
}  // namespace pelmora::testing
