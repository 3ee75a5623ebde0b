// The aircraft data block, as the stand-in builds it from the link's definition:
// title decoding, the units and signs of the sample, all engines, and a block
// without the rows the simulator refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "sim/msfs/data_definition.hpp"
#include "sim/msfs/msfs_data_block.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/standin_simvars.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;
namespace sc = simconnect;

struct Built {
  std::vector<std::byte> block;
  AircraftLayout layout;
};

// The link's definition registered with the stand-in, which does not know `unknown`.
Built build(const AircraftData& data, const std::set<std::string>& unknown = {}) {
  standin::Definition definition;
  Built built;
  for (const auto& entry : sc::aircraft_definition_entries) {
    if (unknown.contains(entry.variable) || definition.add(entry.variable, entry.unit, entry.data_type))
      built.layout.refuse(entry.datum);
  }
  standin::Aircraft aircraft;
  aircraft.title = data.title;
  for (const auto& [variable, value] : simulation_variables(data)) aircraft.set(variable, value);
  built.block = definition.block(aircraft);
  return built;
}

MsfsDataBlock decode(const AircraftData& data, const std::set<std::string>& unknown = {}) {
  const auto built = build(data, unknown);
  const auto decoded = decode_msfs_data_block(built.block, built.layout);
  EXPECT_TRUE(decoded);
  return decoded.value_or(MsfsDataBlock{});
}

FlightSample sample_of(const AircraftData& data, const std::set<std::string>& unknown = {}) {
  return msfs_flight_sample(decode(data, unknown), 0, false);
}

TEST(MsfsDataBlock, Titles) {
  struct Case {
    std::string_view name;
    std::string raw;
    std::string expected;
  };
  std::string with_zero("A320\0garbage", 12);
  const Case cases[] = {
      {"spaces around", "  Cessna 172 Skyhawk \t", "Cessna 172 Skyhawk"},
      {"ends at the first zero", with_zero, "A320"},
      {"empty", "", ""},
      {"only spaces", "   ", ""},
      {"invalid UTF-8 replaced", "Caf\xC3 X", "Caf\xEF\xBF\xBD X"},
      {"UTF-8 kept", "Pilatus PC-6 \xC3\xA9", "Pilatus PC-6 \xC3\xA9"},
      {"fills all 256 bytes", std::string(256, 'B'), std::string(256, 'B')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode({.title = c.raw}).title, c.expected);
  }
}

TEST(MsfsDataBlock, TitleFillingTheFieldDoesNotRunIntoTheNumbers) {
  const auto decoded = decode({.title = std::string(300, 'C'), .alt_ft = 12.5});
  EXPECT_EQ(decoded.title.size(), 256u);
  EXPECT_EQ(decoded.value(sc::Datum::alt_ft), 12.5);
}

TEST(MsfsDataBlock, SampleFields) {
  const AircraftData data{.lat = 47.5,
                          .lon = -122.25,
                          .alt_ft = 3500,
                          .gs_kts = 120,
                          .ias_kts = 110,
                          .vs_fpm = -500,
                          .hdg = 270,
                          .pitch_deg = 3,
                          .g = 1.2,
                          .on_ground = 0,
                          .fuel_lbs = 1000,
                          .sim_rate = 4,
                          .slew = 1,
                          .overspeed = 0.51,
                          .stall = 0.5,
                          .parking_brake = 1,
                          .engine = 1};
  const auto s = msfs_flight_sample(decode(data), 1700000000.5, true);
  EXPECT_EQ(s.t, 1700000000.5);
  EXPECT_DOUBLE_EQ(s.lat, 47.5);  // asked in degrees of a variable kept in radians
  EXPECT_DOUBLE_EQ(s.lon, -122.25);
  EXPECT_EQ(s.alt_ft, 3500);
  EXPECT_EQ(s.gs_kts, 120);
  EXPECT_EQ(s.ias_kts, 110);
  EXPECT_DOUBLE_EQ(s.vs_fpm, -500);  // asked per minute of one kept per second
  EXPECT_DOUBLE_EQ(s.hdg, 270);
  EXPECT_DOUBLE_EQ(s.pitch, -3);
  EXPECT_EQ(s.g, 1.2);
  EXPECT_DOUBLE_EQ(s.fuel_kg, 453.59237);
  EXPECT_EQ(s.sim_rate, 4);
  EXPECT_FALSE(s.on_ground);
  EXPECT_TRUE(s.slew);
  EXPECT_TRUE(s.overspeed);
  EXPECT_FALSE(s.stall);  // exactly 0.5 is not above 0.5
  EXPECT_TRUE(s.crashed);
  EXPECT_TRUE(s.parking_brake);
  EXPECT_TRUE(s.engine_running);
  EXPECT_FALSE(s.touchdown_fpm);
}

TEST(MsfsDataBlock, NanFlagsAreFalse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto s = sample_of(
      {.on_ground = nan, .slew = nan, .overspeed = nan, .stall = nan, .parking_brake = nan, .engine = nan});
  EXPECT_FALSE(s.on_ground || s.slew || s.overspeed || s.stall || s.parking_brake || s.engine_running);
}

TEST(MsfsDataBlock, TouchdownRate) {
  struct Case {
    std::string_view name;
    double on_ground;
    double velocity_fps;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"in the air", 0, -2.5, std::nullopt},
      {"on the ground, -0.1 ft/s", 1, -0.1, std::nullopt},
      {"on the ground, -2.5 ft/s", 1, -2.5, -150.0},
      {"on the ground, +2.5 ft/s counts by size", 1, 2.5, -150.0},
      {"on the ground, NaN", 1, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sample_of({.on_ground = c.on_ground, .touchdown_velocity_fps = c.velocity_fps}).touchdown_fpm,
              c.expected);
  }
}

// Any engine the aircraft has counts; engines beyond its count do not.
TEST(MsfsDataBlock, AnyEngineRunning) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string_view name;
    AircraftData data;
    std::set<std::string> unknown;
    bool running;
  };
  const Case cases[] = {
      {"single, running", {.engine_count = 1, .engine = 1}, {}, true},
      {"single, off", {.engine_count = 1, .engine = 0}, {}, false},
      {"twin taxiing on engine 2", {.engine_count = 2, .engine = 0, .engine_2 = 1}, {}, true},
      {"twin, both off", {.engine_count = 2}, {}, false},
      {"four-engine on engine 4 only", {.engine_count = 4, .engine_4 = 1}, {}, true},
      {"a twin's engine 3 is not its own", {.engine_count = 2, .engine_3 = 1}, {}, false},
      {"no count: every engine read counts", {.engine_count = nan, .engine_3 = 1}, {}, true},
      {"count refused: every engine read counts",
       {.engine_count = 1, .engine_2 = 1},
       {"NUMBER OF ENGINES"},
       true},
      {"a count of 0 still reads the first engine", {.engine_count = 0, .engine = 1}, {}, true},
      {"engine 2 refused, engine 1 running",
       {.engine_count = 2, .engine = 1},
       {"GENERAL ENG COMBUSTION:2"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sample_of(c.data, c.unknown).engine_running, c.running);
  }
}

// A refused row is missing from the block: everything after it still reads right,
// and the figure itself falls back.
TEST(MsfsDataBlock, RefusedRows) {
  const AircraftData data{.title = "King Air 350",
                          .alt_ft = 4500,
                          .gs_kts = 140,
                          .g = 1.3,
                          .on_ground = 1,
                          .sim_rate = 2,
                          .parking_brake = 1,
                          .engine = 1,
                          .touchdown_velocity_fps = -3};
  struct Case {
    std::string variable;
    bool (*fell_back)(const MsfsDataBlock&, const FlightSample&);
  };
  const Case cases[] = {
      {"TITLE", [](const MsfsDataBlock& b, const FlightSample&) { return b.title.empty(); }},
      {"PLANE ALTITUDE", [](const MsfsDataBlock&, const FlightSample& s) { return s.alt_ft == 0.0; }},
      {"G FORCE", [](const MsfsDataBlock&, const FlightSample& s) { return s.g == 1.0; }},
      {"SIMULATION RATE", [](const MsfsDataBlock&, const FlightSample& s) { return s.sim_rate == 1.0; }},
      {"SIM ON GROUND", [](const MsfsDataBlock&, const FlightSample& s) { return !s.on_ground; }},
      {"PLANE TOUCHDOWN NORMAL VELOCITY",
       [](const MsfsDataBlock&, const FlightSample& s) { return !s.touchdown_fpm; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    const auto built = build(data, {c.variable});
    const auto full = build(data);
    EXPECT_LT(built.block.size(), full.block.size());
    EXPECT_FALSE(decode_msfs_data_block(built.block)) << "read with every row it is too short";
    const auto decoded = decode_msfs_data_block(built.block, built.layout);
    ASSERT_TRUE(decoded);
    const auto s = msfs_flight_sample(*decoded, 0, false);
    EXPECT_TRUE(c.fell_back(*decoded, s));
    // the figures around it are untouched
    if (c.variable != "PLANE ALTITUDE") {
      EXPECT_EQ(s.alt_ft, 4500);
    }
    EXPECT_EQ(s.gs_kts, 140);
    EXPECT_TRUE(s.parking_brake);
    EXPECT_TRUE(s.engine_running);
    if (c.variable != "TITLE") {
      EXPECT_EQ(decoded->title, "King Air 350");
    }
  }
}

TEST(MsfsDataBlock, BlockSizes) {
  const auto full = build({});
  AircraftLayout layout;
  EXPECT_EQ(full.block.size(), layout.block_size());
  EXPECT_FALSE(decode_msfs_data_block(std::span(full.block).first(full.block.size() - 1)));
  auto padded = full.block;
  padded.resize(padded.size() + 4);
  EXPECT_TRUE(decode_msfs_data_block(padded)) << "a record may be padded";
  EXPECT_FALSE(decode_msfs_data_block({}));
}

}  // namespace
}  // namespace pelmora
