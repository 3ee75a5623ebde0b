// Where the window opens, with the monitors it finds.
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
      {"shown, but larger than its monitor now: shrunk onto it",
       {100, 80, 2500, 1400},
       laptop,
       {0, 0, 1920, 1050}},
      {"shown, but taller than a small screen: as tall as it",
       {50, 20, 940, 760},
       {{0, 0, 1024, 570}},
       {50, 0, 940, 570}},
      {"on a monitor smaller than the least size: no larger than it",
       {3000, 0, 940, 760},
       {{0, 0, 640, 480}},
       {0, 0, 640, 480}},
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

// A first start: the size the window asks for, no more than the screen it opens on
// shows, where the system put it as far as the screen shows it.
TEST(WindowPlace, AFirstWindowFitsTheScreenItOpensOn) {
  const std::vector<ScreenArea> laptop{{0, 0, 1920, 1050}};
  const std::vector<ScreenArea> two{{0, 0, 1920, 1050}, {1920, 0, 2560, 1410}};
  // A panel of 24 along the top, a title bar of 28 above the window's inside.
  const std::vector<ScreenArea> netbook{inside_frame({0, 24, 1024, 576}, {.top = 28})};
  struct Case {
    std::string_view name;
    WindowPlace opened;
    std::vector<ScreenArea> areas;
    WindowPlace expected;
  };
  const Case cases[] = {
      {"a laptop", {200, 100, 940, 760}, laptop, {200, 100, 940, 760}},
      {"a 760 by 600 screen", {0, 0, 940, 760}, {{0, 0, 760, 600}}, {0, 0, 760, 600}},
      {"a netbook, under its panel and inside the title bar", {0, 0, 940, 760}, netbook, {0, 52, 940, 548}},
      {"put on the second monitor by the system", {2000, 100, 940, 760}, two, {2000, 100, 940, 760}},
      {"reaching out of the right and the bottom", {1500, 500, 940, 760}, laptop, {980, 290, 940, 760}},
      {"no monitor known", {10, 10, 940, 760}, {}, {10, 10, 940, 760}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_place(c.opened, c.areas), c.expected);
  }
}

}  // namespace
}  // namespace pelmora::test
