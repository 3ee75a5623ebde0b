#include "worker/departure_check.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_site_api.hpp"

namespace pelmora {
namespace {

using test_support::FakeSiteApi;

const AirportInfo heathrow{"EGLL", "London Heathrow", 51.47, -0.4543};

// A sample `nm` nautical miles due north of Heathrow (one degree is 60.04 nm here).
FlightSample on_ground_north(double nm) {
  FlightSample s;
  s.lat = heathrow.lat + nm / (6880.13 * 3.141592653589793 / 360.0);
  s.lon = heathrow.lon;
  s.on_ground = true;
  return s;
}

DepartureCheck known_heathrow() {
  FakeSiteApi site;
  site.script_airport(std::optional<AirportInfo>(heathrow));
  DepartureCheck check;
  EXPECT_EQ(check.lookup(site, "egll"), std::nullopt);
  return check;
}

TEST(DepartureCheck, LookupOutcomes) {
  FakeSiteApi site;
  site.script_airport(std::optional<AirportInfo>());
  site.script_airport(std::unexpected(SiteError{"Can't reach the site: refused", 0}));
  DepartureCheck unknown;
  EXPECT_EQ(unknown.lookup(site, " egll\xC3\x9F"),
            "The website doesn't know  EGLLSS, so the departure can't be checked. An admin can load the full "
            "airport list.");
  DepartureCheck failed;
  EXPECT_EQ(failed.lookup(site, "EGLL"),
            "Couldn't look up the departure airport: Can't reach the site: refused");
  EXPECT_EQ(site.airport_calls(), (std::vector<std::string>{" egll\xC3\x9F", "EGLL"}));
  EXPECT_EQ(failed.check(false, Phase::Boarding, on_ground_north(100)).away_from, std::nullopt);
}

TEST(DepartureCheck, WarnsOnceAndFollowsTheDistance) {
  auto check = known_heathrow();
  auto far = check.check(false, Phase::Boarding, on_ground_north(5.4));
  EXPECT_EQ(far.away_from, "EGLL");
  EXPECT_EQ(
      far.warning,
      "You're 5 nm from EGLL. Move the aircraft there before takeoff, or the flight won't be approved.");
  EXPECT_EQ(check.check(false, Phase::Taxi, on_ground_north(1)).away_from, std::nullopt);
  auto again = check.check(false, Phase::Taxi, on_ground_north(1234.6));
  EXPECT_EQ(again.away_from, "EGLL");
  EXPECT_EQ(again.warning, std::nullopt);
}

TEST(DepartureCheck, DistanceTextAndLimits) {
  struct Case {
    const char* name;
    bool took_off;
    Phase phase;
    FlightSample sample;
    std::optional<std::string> away;
    std::string distance_text;
  };
  FlightSample airborne = on_ground_north(50);
  airborne.on_ground = false;
  FlightSample unreadable = on_ground_north(0);
  unreadable.lat = std::nan("");
  const Case cases[] = {
      {"just inside five", false, Phase::Boarding, on_ground_north(4.999), std::nullopt, ""},
      {"far, thousands grouped", false, Phase::Takeoff, on_ground_north(1234.6), "EGLL", "1,235"},
      {"in the air", false, Phase::Boarding, airborne, std::nullopt, ""},
      {"after take-off", true, Phase::Taxi, on_ground_north(50), std::nullopt, ""},
      {"past take-off phase", false, Phase::Landed, on_ground_north(50), std::nullopt, ""},
      {"unreadable position", false, Phase::Boarding, unreadable, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto check = known_heathrow();
    auto outcome = check.check(c.took_off, c.phase, c.sample);
    EXPECT_EQ(outcome.away_from, c.away);
    if (c.away) {
      ASSERT_TRUE(outcome.warning);
      EXPECT_TRUE(outcome.warning->starts_with("You're " + c.distance_text + " nm from EGLL."));
    } else {
      EXPECT_EQ(outcome.warning, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace pelmora
