// Under the figures of the "Now" box: the trip line's figures and text, the burn
// rate behind it, and the live rule warnings with their desktop notices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_fixture.hpp"
#include "ui/app/trip_line.hpp"

namespace pelmora::test {
namespace {

namespace ev = tracker_event;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

const AirportInfo northolt{.icao = "EGWU", .lat = 51.5530, .lon = -0.4182};

// 60 nm south of Northolt along its meridian (a minute of latitude is a mile).
FlightProgress cruising(double gs_kts) {
  FlightProgress p;
  p.phase = Phase::Cruise;
  p.sample.t = 1'765'000'000.0;
  p.sample.lat = northolt.lat - 1.0;
  p.sample.lon = northolt.lon;
  p.sample.gs_kts = gs_kts;
  p.sample.fuel_kg = 3000.0;
  return p;
}

std::string clock_for_tests(double t) {
  return "t+" + std::to_string(static_cast<long long>(t - 1'765'000'000.0));
}

TEST(TripLine, FiguresFromDistanceSpeedAndBurn) {
  const TrackedRoute to_northolt{std::nullopt, northolt};
  struct Case {
    std::string_view name;
    FlightProgress progress;
    TrackedRoute route;
    std::optional<double> burn_kg_h;
    std::optional<TripFigures> figures;
    std::string_view text;
  };
  const auto in_phase = [](Phase phase) {
    FlightProgress p = cruising(240);
    p.phase = phase;
    return p;
  };
  // 60.04 nm at 240 kt: 15 min; 600 kg/h for it: 150 kg.
  const double to_go_s = 900.6;
  const Case cases[] = {
      {"all known", cruising(240), to_northolt, 600.0,
       TripFigures{to_go_s, 1'765'000'000.0 + to_go_s, 3000.0 - 600.0 * to_go_s / 3600.0},
       "Time to go 0:15 · ETA t+900 · Fuel at arrival 2,850 kg"},
      {"in the descent too", in_phase(Phase::Descent), to_northolt, 600.0,
       TripFigures{to_go_s, 1'765'000'000.0 + to_go_s, 3000.0 - 600.0 * to_go_s / 3600.0}, ""},
      {"burn rate not known yet", cruising(240), to_northolt, std::nullopt,
       TripFigures{to_go_s, 1'765'000'000.0 + to_go_s, std::nullopt},
       "Time to go 0:15 · ETA t+900 · Fuel at arrival –"},
      {"no ground speed", cruising(0), to_northolt, 600.0, TripFigures{},
       "Time to go – · ETA – · Fuel at arrival –"},
      {"ground speed unreadable", cruising(NAN), to_northolt, 600.0, TripFigures{}, ""},
      {"no arrival position", cruising(240), TrackedRoute{}, 600.0, TripFigures{}, ""},
      {"not enough fuel shows how short", cruising(240), to_northolt, 20'000.0,
       TripFigures{to_go_s, 1'765'000'000.0 + to_go_s, 3000.0 - 20'000.0 * to_go_s / 3600.0},
       "Time to go 0:15 · ETA t+900 · Fuel at arrival -2,003 kg"},
      {"a long way, hours and minutes",
       [] {
         FlightProgress p = cruising(60);
         p.sample.lat = northolt.lat - 5.0;
         return p;
       }(),
       to_northolt, std::nullopt, TripFigures{18'012.0, 1'765'000'000.0 + 18'012.0, std::nullopt},
       "Time to go 5:00 · ETA t+18012 · Fuel at arrival –"},
      {"climbing: not yet", in_phase(Phase::Climb), to_northolt, 600.0, std::nullopt, ""},
      {"landed: no more", in_phase(Phase::Landed), to_northolt, 600.0, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto figures = trip_figures(c.progress, c.route, c.burn_kg_h);
    ASSERT_EQ(figures.has_value(), c.figures.has_value());
    if (!figures) continue;
    ASSERT_EQ(figures->to_go_s.has_value(), c.figures->to_go_s.has_value());
    if (figures->to_go_s) {
      EXPECT_NEAR(*figures->to_go_s, *c.figures->to_go_s, 1.0);
      EXPECT_NEAR(*figures->arrival_t, *c.figures->arrival_t, 1.0);
    }
    ASSERT_EQ(figures->fuel_at_arrival_kg.has_value(), c.figures->fuel_at_arrival_kg.has_value());
    if (figures->fuel_at_arrival_kg) {
      EXPECT_NEAR(*figures->fuel_at_arrival_kg, *c.figures->fuel_at_arrival_kg, 1.0);
    }
    if (!c.text.empty()) {
      EXPECT_EQ(trip_line_text(*figures, clock_for_tests), c.text);
    }
  }
}

TEST(TripLine, BurnRateIsSmoothedOverTheWindow) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<double, double>> readings;  // t, fuel
    std::optional<double> kg_per_hour;
  };
  std::vector<std::pair<double, double>> jittery;
  // 0.2 kg/s with a reading's worth of jitter either way: 720 kg/h all the same.
  for (int i = 0; i <= 300; ++i) jittery.emplace_back(i, 1000.0 - 0.2 * i + (i % 2 ? 0.3 : -0.3));
  std::vector<std::pair<double, double>> changed;
  // 0.5 kg/s for ten minutes, then 0.1 kg/s: after the window only the new burn counts.
  for (int i = 0; i <= 600; i += 5) changed.emplace_back(i, 2000.0 - 0.5 * i);
  for (int i = 605; i <= 900; i += 5) changed.emplace_back(i, 1700.0 - 0.1 * (i - 600));
  const Case cases[] = {
      {"nothing yet", {}, std::nullopt},
      {"one reading", {{0, 1000}}, std::nullopt},
      {"too short a span", {{0, 1000}, {10, 999}}, std::nullopt},
      {"jitter is smoothed", jittery, 720.0},
      {"an older burn falls out of the window", changed, 360.0},
      {"fuel taken on starts again", {{0, 1000}, {40, 990}, {50, 1500}, {60, 1499}}, std::nullopt},
      {"a clock stepping back starts again", {{100, 1000}, {140, 990}, {20, 989}, {40, 988}}, std::nullopt},
      {"unreadable fuel is left out", {{0, 1000}, {20, NAN}, {40, 990}}, 900.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BurnRate burn;
    for (const auto& [t, fuel] : c.readings) burn.add(t, fuel);
    ASSERT_EQ(burn.kg_per_hour().has_value(), c.kg_per_hour.has_value());
    if (c.kg_per_hour) {
      EXPECT_NEAR(*burn.kg_per_hour(), *c.kg_per_hour, 12.0);
    }
  }
}

// A window showing a flight fed progress snapshots, as the tracker sends them.
struct Watching {
  DesktopFixture f;
  DesktopApp* app = nullptr;
  FlightProgress p = cruising(280);

  explicit Watching(bool notifications = true) {
    f.stored_settings.Notifications = notifications;
    app = &f.make();
    app->tracking.active = true;
    p.sample.alt_ft = 8000;
    p.phase = Phase::Descent;
    p.block_off = p.sample.t - 900;
  }
  // Half a second later, fast below 10,000 ft or not.
  void progress(bool fast) {
    p.sample.t += 0.5;
    if (fast) p.counters.speed_below_10k_acc += 0.5;
    p.counters.speed_below_10k_seconds = static_cast<std::int32_t>(p.counters.speed_below_10k_acc);
    app->handle(TrackerUpdate{0, ev::Progress{p}});
  }
};

TEST(RuleWarningsInTheWindow, ShownWhileCountingNoticedWhenNotInFront) {
  Watching w;
  w.progress(false);
  EXPECT_THAT(w.app->tracking.rule_warnings, IsEmpty());
  w.progress(true);
  EXPECT_THAT(w.app->tracking.rule_warnings, ElementsAre("Over 255 kt below 10,000 ft: slow down."));
  w.progress(true);
  w.progress(true);
  w.progress(false);
  EXPECT_THAT(w.app->tracking.rule_warnings, IsEmpty());
  ASSERT_EQ(w.f.notices.size(), 1u) << "one notice for the stretch, not one per snapshot";
  EXPECT_EQ(w.f.notices[0].title, "Counting against your flight");
  EXPECT_EQ(w.f.notices[0].body, "Over 255 kt below 10,000 ft: slow down.");

  // The pilot looking at the window sees the box; the desktop stays quiet.
  w.f.toolkit->front = true;
  w.progress(true);
  EXPECT_THAT(w.app->tracking.rule_warnings, ElementsAre("Over 255 kt below 10,000 ft: slow down."));
  EXPECT_EQ(w.f.notices.size(), 1u);
  // Either way the log keeps each stretch once, as the console prints it (a repeat
  // counted on its line).
  EXPECT_THAT(w.app->tracking.log, ElementsAre(EndsWith("  Over 255 kt below 10,000 ft: slow down. (×2)")));

  // Once the flight is over the warning is too.
  w.app->handle(TrackerUpdate{0, ev::Cancelled{}});
  EXPECT_THAT(w.app->tracking.rule_warnings, IsEmpty());
  EXPECT_TRUE(w.app->tracking.trip_line.empty());
}

TEST(RuleWarningsInTheWindow, NoNoticeWhenTurnedOff) {
  Watching w(false);
  w.progress(false);
  w.progress(true);
  EXPECT_THAT(w.app->tracking.rule_warnings, ElementsAre("Over 255 kt below 10,000 ft: slow down."));
  EXPECT_THAT(w.f.notices, IsEmpty());
}

TEST(RuleWarningsInTheWindow, TheTripLineComesWithTheArrivalAirport) {
  Watching w;
  w.progress(false);
  EXPECT_EQ(w.app->tracking.trip_line, "Time to go – · ETA – · Fuel at arrival –");
  w.app->tracking.route.arrival = northolt;
  w.progress(false);
  EXPECT_THAT(w.app->tracking.trip_line, ::testing::StartsWith("Time to go 0:13 · ETA "));
  EXPECT_THAT(w.app->tracking.trip_line, ::testing::EndsWith("Fuel at arrival –"));
}

}  // namespace
}  // namespace pelmora::test
