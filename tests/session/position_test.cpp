#include <gtest/gtest.h>

#include <limits>

#include "session/position.hpp"

namespace pelmora {
namespace {

TEST(Position, RoundsEachFieldHalfToEven) {
  FlightSample s;
  s.t = 1765000123.99;
  s.lat = 51.4700225;
  s.lon = -0.4543215;
  s.alt_ft = 2.5;
  s.gs_kts = 3.5;
  s.ias_kts = -0.5;
  s.vs_fpm = -712.5;
  s.on_ground = true;
  const Position p = make_position(s, Phase::TaxiIn);
  EXPECT_EQ(p.t, 1765000123);
  EXPECT_EQ(p.lat, 51.470022);
  EXPECT_EQ(p.lon, -0.454322);
  EXPECT_EQ(p.alt_ft, 2);
  EXPECT_EQ(p.gs_kts, 4);
  EXPECT_EQ(p.ias_kts, 0);
  EXPECT_EQ(p.vs_fpm, -712);
  EXPECT_EQ(p.phase, "taxi in");
  EXPECT_TRUE(p.on_ground);
}

TEST(Position, HeadingIsBroughtIntoZeroTo359) {
  struct Case {
    double hdg;
    std::int32_t whole;
  };
  const Case cases[] = {{-0.4, 0},
                        {-1, 359},
                        {359.6, 0},
                        {359.4, 359},
                        {720.5, 0},
                        {-359.5, 0},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {-1e300, 232}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hdg);
    FlightSample s;
    s.hdg = c.hdg;
    EXPECT_EQ(make_position(s, Phase::Cruise).hdg, c.whole);
  }
}

TEST(Position, JsonHasTenKeysWithTheirTypes) {
  FlightSample s;
  s.t = 100.5;
  s.lat = 1.25;
  const Json j = position_to_json(make_position(s, Phase::Boarding));
  EXPECT_EQ(j.size(), 10u);
  for (const char* key : {"t", "alt_ft", "gs_kts", "ias_kts", "vs_fpm", "hdg"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(j.at(key).is_number_integer());
  }
  EXPECT_TRUE(j.at("lat").is_number_float());
  EXPECT_TRUE(j.at("lon").is_number_float());
  EXPECT_EQ(j.at("phase"), "boarding");
  EXPECT_EQ(j.at("on_ground"), false);
}

}  // namespace
}  // namespace pelmora
