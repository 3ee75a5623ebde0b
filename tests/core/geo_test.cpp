#include "core/geo.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora {
namespace {

TEST(GreatCircle, KnownDistances) {
  EXPECT_DOUBLE_EQ(great_circle_nm(51.47, -0.4543, 51.47, -0.4543), 0.0);
  // One degree of latitude is 60 nm on this earth: 6880.13 / 2 * pi / 180.
  EXPECT_NEAR(great_circle_nm(0, 0, 1, 0), 60.04, 0.01);
  // Heathrow to JFK, about 2,990 nm.
  EXPECT_NEAR(great_circle_nm(51.4700, -0.4543, 40.6413, -73.7781), 2991, 5);
  // Antipodes: h reaches 1 and the arcsine is capped.
  EXPECT_NEAR(great_circle_nm(0, 0, 0, 180), 6880.13 * 3.14159265358979 / 2, 0.01);
}

TEST(GreatCircle, UnreadablePositionIsAnUnknownDistance) {
  EXPECT_TRUE(std::isnan(great_circle_nm(std::nan(""), 0, 51.47, -0.45)));
  EXPECT_TRUE(std::isnan(great_circle_nm(51.47, -0.45, 51.47, std::nan(""))));
}

}  // namespace
}  // namespace pelmora
