// The aircraft data block: title decoding and the units and signs of the sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/msfs/msfs_data_block.hpp"
#include "sim_msfs/fake_simconnect.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;

MsfsDataBlock decode(const AircraftData& data) {
  return decode_msfs_data_block(data_block(data));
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
  AircraftData data{.title = std::string(256, 'C'), .lat = 12.5};
  const auto decoded = decode(data);
  EXPECT_EQ(decoded.title.size(), 256u);
  EXPECT_EQ(decoded.values[0], 12.5);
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
  EXPECT_EQ(s.lat, 47.5);
  EXPECT_EQ(s.lon, -122.25);
  EXPECT_EQ(s.alt_ft, 3500);
  EXPECT_EQ(s.gs_kts, 120);
  EXPECT_EQ(s.ias_kts, 110);
  EXPECT_EQ(s.vs_fpm, -500);
  EXPECT_EQ(s.hdg, 270);
  EXPECT_EQ(s.pitch, -3);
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
  const AircraftData data{
      .on_ground = nan, .slew = nan, .overspeed = nan, .stall = nan, .parking_brake = nan, .engine = nan};
  const auto s = msfs_flight_sample(decode(data), 0, false);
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
    const auto s = msfs_flight_sample(
        decode({.on_ground = c.on_ground, .touchdown_velocity_fps = c.velocity_fps}), 0, false);
    EXPECT_EQ(s.touchdown_fpm, c.expected);
  }
}

}  // namespace
}  // namespace pelmora
