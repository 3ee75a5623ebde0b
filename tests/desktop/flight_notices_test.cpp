// Which moments of a flight reach the desktop as notices, and that the pilot's
// check box holds them back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.hpp"
#include "ui/app/flight_notices.hpp"

namespace pelmora::test {
namespace {

using namespace std::chrono_literals;
using Clock = FlightNotices::Clock;
namespace ev = tracker_event;

FlightProgress landed(std::int32_t fpm, double g) {
  FlightProgress p;
  p.landing = Landing{.fpm = fpm, .g = g};
  return p;
}

// A notice as "title | body", or "" for none.
std::string said(const std::optional<DesktopNotice>& notice) {
  return notice ? notice->title + " | " + notice->body : "";
}

TEST(FlightNotices, MomentsThatBecomeNotices) {
  const Clock::time_point t0{};
  const FlightProgress flying;
  const SiteResult<FinishResult> refused = std::unexpected(SiteError{"Site down.", 503});
  FinishResult approved{.approved = true, .revenue_cr = 1234, .bonus_cr = 0};

  // One step of a flight: what happens, and the notice it should give.
  struct Step {
    std::string_view name;
    std::function<std::optional<DesktopNotice>(FlightNotices&)> happens;
    std::string notice;
  };
  const std::vector<Step> steps = {
      {"first progress", [&](FlightNotices& n) { return n.on_progress(flying, t0); }, ""},
      {"touchdown", [&](FlightNotices& n) { return n.on_progress(landed(-142, 1.234), t0); },
       "Touchdown | 142 fpm · 1.23 G"},
      {"the same landing again", [&](FlightNotices& n) { return n.on_progress(landed(-142, 1.234), t0); },
       ""},
      {"an upload fails", [&](FlightNotices& n) { return n.on_site_answer(false, t0); }, ""},
      {"still failing short of the wait",
       [&](FlightNotices& n) { return n.on_site_answer(false, t0 + 119s); }, ""},
      {"a progress once the outage lasts", [&](FlightNotices& n) { return n.on_progress(flying, t0 + 120s); },
       "The airline site isn't answering | No answer for 2 min. Pelmora keeps the track and sends it once "
       "the "
       "site is back."},
      {"said once per outage", [&](FlightNotices& n) { return n.on_site_answer(false, t0 + 10min); }, ""},
      {"the site is back", [&](FlightNotices& n) { return n.on_site_answer(true, t0 + 11min); }, ""},
      {"a refused filing starts a new outage",
       [&](FlightNotices& n) { return n.on_filed(refused, t0 + 12min); }, ""},
      {"which is said when it lasts", [&](FlightNotices& n) { return n.on_filed(refused, t0 + 15min); },
       "The airline site isn't answering | No answer for 3 min. Pelmora keeps the track and sends it once "
       "the "
       "site is back."},
      {"the filing's result", [&](FlightNotices& n) { return n.on_filed(approved, t0 + 16min); },
       "Flight report filed | APPROVED · 1,234 Cr"},
  };
  FlightNotices notices;
  notices.flight_started();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(said(step.happens(notices)), step.notice);
  }
}

TEST(FlightNotices, AResumedFlightsLandingIsNotNews) {
  FlightNotices notices;
  notices.flight_started();
  EXPECT_EQ(said(notices.on_progress(landed(-300, 1.5), Clock::time_point{})), "");
  notices.flight_started();
  EXPECT_EQ(said(notices.on_progress(FlightProgress{}, Clock::time_point{})), "");
  EXPECT_EQ(said(notices.on_progress(landed(-90, 1.1), Clock::time_point{})), "Touchdown | 90 fpm · 1.10 G");
}

TEST(FlightNotices, TheWindowSendsThemUnlessTurnedOff) {
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted ? "on" : "off");
    DesktopFixture f;
    f.stored_settings.Notifications = wanted;
    DesktopApp& app = f.make();
    EXPECT_EQ(app.preferences.notifications, wanted);
    auto send = [&](TrackerEvent event) { app.handle(TrackerUpdate{0, std::move(event)}); };
    send(ev::Progress{FlightProgress{}});
    send(ev::Progress{landed(-200, 1.3)});
    send(ev::Filed{FinishResult{.approved = false}});
    std::vector<std::string> titles;
    for (const DesktopNotice& n : f.notices) titles.push_back(n.title);
    if (wanted) {
      EXPECT_THAT(titles, ::testing::ElementsAre("Touchdown", "Flight report filed"));
    } else {
      EXPECT_THAT(titles, ::testing::IsEmpty());
    }
  }
}

}  // namespace
}  // namespace pelmora::test
