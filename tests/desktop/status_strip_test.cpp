// What the status strip says in each state of a flight, and the button it offers.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "platform/local_time.hpp"
#include "ui/model/site_account.hpp"
#include "ui/model/status_strip.hpp"
#include "ui/model/tracking_model.hpp"

namespace pelmora {
namespace {

TrackingModel flying() {
  TrackingModel t;
  t.active = t.can_file = true;
  t.sim_status = "Using X-Plane.";
  t.waits.sampled = true;
  t.waits.sample_t = 1000.0;
  return t;
}

SiteAccount signed_in() {
  SiteAccount account;
  account.pilot_id = 7;
  return account;
}

TEST(StatusStrip, SaysWhatTheFlightWaitsForAndOffersWhatHelps) {
  struct Case {
    std::string_view name;
    std::function<void(TrackingModel&)> set;
    StatusStrip strip;
  };
  const Case cases[] = {
      {"between flights",
       [](TrackingModel& t) { t = TrackingModel(); },
       {"No flight tracked. Pick a flight or fill one in, then press \"Start tracking\".", StripTone::Quiet}},
      {"buying a ticket",
       [](TrackingModel& t) {
         t = TrackingModel();
         t.travel_busy = true;
       },
       {"Buying the ticket; the flight starts when you're there…", StripTone::Busy}},
      {"filed, with its report",
       [](TrackingModel& t) {
         t = TrackingModel();
         t.result = FinishResult{.approved = true};
         t.headline = "APPROVED · 1,234 Cr";
         t.report_url = "/flights/7";
       },
       {"Report filed.", StripTone::Quiet, StripAction::OpenReport}},
      {"no sample yet: the link's own words",
       [](TrackingModel& t) {
         t.waits = {};
         t.sim_status = "Looking for X-Plane at 10.0.0.5:49000…";
       },
       {"Looking for X-Plane at 10.0.0.5:49000…", StripTone::Busy}},
      {"the link couldn't start",
       [](TrackingModel& t) {
         t.waits = {};
         t.waits.link_problem = "Can't find the X-Plane PC \"xp-pc\".";
         t.sim_status = "Waiting for the MSFS bridge on port 49005…";
       },
       {"Can't find the X-Plane PC \"xp-pc\". Change the Simulator settings to try again; the flight "
        "stays open.",
        StripTone::Trouble}},
      {"flying", [](TrackingModel&) {}, {"Tracking · Using X-Plane.", StripTone::Quiet}},
      {"site not answering",
       [](TrackingModel& t) { t.waits.site_down_since = "14:02"; },
       {"Site not answering since 14:02 — points kept", StripTone::Trouble}},
      {"a refused filing, 12 s of sample time to the next try",
       [](TrackingModel& t) {
         t.waits.filing_retry_t = 1011.2;
         t.waits.site_down_since = "14:02";
       },
       {"Filing the report… next try in 12 s", StripTone::Trouble, StripAction::FileReportNow}},
      {"the next try is due",
       [](TrackingModel& t) { t.waits.filing_retry_t = 999.0; },
       {"Filing the report… trying again now", StripTone::Trouble, StripAction::FileReportNow}},
      {"refused with the site's reason, made a sentence",
       [](TrackingModel& t) {
         t.waits.filing_retry_t = 1011.2;
         t.waits.filing_refusal = "Maintenance";
       },
       {"Filing failed: Maintenance. Next try in 12 s", StripTone::Trouble, StripAction::FileReportNow}},
      {"refused with the site's reason, the next try due",
       [](TrackingModel& t) {
         t.waits.filing_retry_t = 999.0;
         t.waits.filing_refusal = "The site is down.";
       },
       {"Filing failed: The site is down. Trying again now", StripTone::Trouble, StripAction::FileReportNow}},
      {"a filing on its way",
       [](TrackingModel& t) {
         t.can_file = false;
         t.waits.filing_retry_t = 1011.0;
       },
       {"Filing the report…", StripTone::Busy}},
      {"a few seconds without a sample: only the figures show it",
       [](TrackingModel& t) { t.waits.last_heard_t = 1000.0; },
       {"Tracking · Using X-Plane.", StripTone::Quiet}},
      {"a minute without a sample: the simulator is lost",
       [](TrackingModel& t) {
         t.waits.last_heard_t = 1000.0;
         t.waits.lost_sim = "X-Plane";
       },
       {sim_lost_text("X-Plane", 1000.0), StripTone::Trouble, StripAction::FileReportNow}},
      {"back on the ground without a landing",
       [](TrackingModel& t) { t.waits.came_back = Discontinuity{.no_landing = true}; },
       {"No landing was seen: file the flight as it stands (without a landing, counted as slew) or cancel "
        "it.",
        StripTone::Trouble, StripAction::FileReportNow}},
      {"back where the flight didn't take it",
       [](TrackingModel& t) { t.waits.came_back = Discontinuity{.moved_nm = 40.0}; },
       {"The aircraft was moved: file the flight as it stands (counted as slew) or cancel it.",
        StripTone::Trouble, StripAction::FileReportNow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackingModel t = flying();
    c.set(t);
    EXPECT_EQ(status_strip(t, signed_in()), c.strip);
  }
}

TEST(StatusStrip, TheCountdownRunsOnTheSamplesClock) {
  TrackingModel t = flying();
  t.waits.filing_retry_t = 1016.0;
  for (const auto& [sample_t, text] :
       {std::pair{1000.0, "next try in 16 s"}, std::pair{1003.9, "next try in 13 s"},
        std::pair{1015.5, "next try in 1 s"}}) {
    t.waits.sample_t = sample_t;
    EXPECT_EQ(status_strip(t, signed_in()).text, std::string("Filing the report… ") + text) << sample_t;
  }
}

// Before anyone is signed in there is nothing to pick or start: the strip asks for
// the sign-in first.
TEST(StatusStrip, BetweenFlightsAsksForTheSignInFirst) {
  const std::string sign_in =
      "Sign in first: type your airline's site address and API key under \"Airline website\" and press "
      "\"Test\".";
  struct Case {
    std::string_view name;
    std::function<void(SiteAccount&)> set;
    StatusStrip strip;
  };
  const Case cases[] = {
      {"a fresh start", [](SiteAccount&) {}, {sign_in, StripTone::Quiet}},
      {"the check on its way", [](SiteAccount& a) { a.pilot_busy = true; }, {"Signing in…", StripTone::Busy}},
      {"the key refused",
       [](SiteAccount& a) {
         a.pilot_line = "Key refused";
         a.pilot_line_colour = pilot_failed_colour;
       },
       {sign_in, StripTone::Trouble}},
      {"signed in",
       [](SiteAccount& a) { a.pilot_id = 7; },
       {"No flight tracked. Pick a flight or fill one in, then press \"Start tracking\".", StripTone::Quiet}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SiteAccount account;
    c.set(account);
    EXPECT_EQ(status_strip(TrackingModel(), account), c.strip);
  }
}

// What the link says is shown once: in the strip while it tells of the link, else
// on the line above the "Now" box.
TEST(StatusStrip, TheLinksWordsShowOnTheLineAboveTheNowBoxOnlyWhenTheStripHasOthers) {
  struct Case {
    std::string_view name;
    std::function<void(TrackingModel&)> set;
    std::string line;
  };
  const Case cases[] = {
      {"between flights", [](TrackingModel& t) { t = TrackingModel(); }, "Not connected"},
      {"no sample yet",
       [](TrackingModel& t) {
         t.waits = {};
         t.sim_status = "No answer from X-Plane at 127.0.0.1:49001: check that X-Plane is running.";
       },
       ""},
      {"the link couldn't start",
       [](TrackingModel& t) {
         t.waits = {};
         t.waits.link_problem = t.sim_status = "Can't find the X-Plane PC \"xp-pc\".";
       },
       ""},
      {"flying", [](TrackingModel&) {}, ""},
      {"site not answering", [](TrackingModel& t) { t.waits.site_down_since = "14:02"; }, "Using X-Plane."},
      {"a refused filing", [](TrackingModel& t) { t.waits.filing_retry_t = 1011.0; }, "Using X-Plane."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackingModel t = flying();
    c.set(t);
    EXPECT_EQ(status_line_text(t), c.line);
  }
}

// The lost simulator's words: its name, and its last sample's time as the pilot's clock reads it.
TEST(StatusStrip, ALostSimulatorIsNamedWithWhenItWasLastHeard) {
  EXPECT_EQ(sim_lost_text("Microsoft Flight Simulator", 1'765'000'000.0),
            "No data from Microsoft Flight Simulator since " + local_time_hms(1'765'000'000.0) +
                ": start it again and load the flight where it was, or file or cancel the flight.");
  TrackingModel t = flying();
  EXPECT_FALSE(last_heard_text(t));
  t.waits.last_heard_t = 1'765'000'000.0;
  EXPECT_EQ(last_heard_text(t), "last heard " + local_time_hms(1'765'000'000.0));
}

}  // namespace
}  // namespace pelmora
