// Where a remembered window opens, with the monitors it finds.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "main/window_place.hpp"

namespace pelmora::test {
namespace {

constexpr int least_width = 760;
constexpr int least_height = 600;

TEST(WindowPlace, StaysWhereAMonitorShowsItsTopElseComesBackToTheFirst) {
  const std::vector<ScreenArea> laptop{{0, 0, 1920, 1050}};
  // A second monitor to the left, as the pilot's desk had it.
  const std::vector<ScreenArea> two{{0, 0, 1920, 1050}, {-2560, 0, 2560, 1410}};
  struct Case {
    std::string_view name;
    WindowPlace saved;
    std::vector<ScreenArea> areas;
    WindowPlace expected;
  };
  const Case cases[] = {
      {"inside", {100, 80, 940, 760}, laptop, {100, 80, 940, 760}},
      {"mostly off the right edge, its top still to grab",
       {1800, 80, 940, 760},
       laptop,
       {1800, 80, 940, 760}},
      {"on the left monitor", {-2000, 100, 1280, 800}, two, {-2000, 100, 1280, 800}},
      {"the left monitor unplugged", {-2000, 100, 1280, 800}, laptop, {320, 125, 1280, 800}},
      {"top above the screen", {100, -700, 940, 760}, laptop, {490, 145, 940, 760}},
      {"below the screen", {100, 1040, 940, 760}, laptop, {490, 145, 940, 760}},
      {"bigger than the monitor now", {-2500, 0, 2500, 1400}, laptop, {0, 0, 1920, 1050}},
      {"on a small monitor, not below the least size",
       {3000, 0, 940, 760},
       {{0, 0, 640, 480}},
       {-60, 0, 760, 600}},
      {"near the limits of the numbers",
       {2'000'000'000, 2'000'000'000, 940, 760},
       laptop,
       {490, 145, 940, 760}},
      {"no monitor known", {-5000, -5000, 940, 760}, {}, {-5000, -5000, 940, 760}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_on_screen(c.saved, c.areas, least_width, least_height), c.expected);
  }
}

}  // namespace
}  // namespace pelmora::test
