// After a filed flight the form starts the next leg where the pilot is; a flight
// from elsewhere asks to travel first; a link that couldn't start is mended from
// the Simulator settings without ending the flight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "desktop_fixture.hpp"

namespace pelmora::test {
namespace {

namespace ev = tracker_event;

struct Leg : DesktopFixture {
  Leg() {
    DesktopApp& a = make();
    a.account.api_key = "key-1";
    a.account.airport = "EGLL";
    a.simulator.sim_choice = SimChoice::Auto;
    a.form.from = "EGLL";
    a.form.to = "EGWU";
    a.form.aircraft = "A320 G-NWVA";
    a.form.load = 90;
  }
  void fly_and_file() {
    app->start_tracking();
    ASSERT_TRUE(app->tracking.active);
    ASSERT_TRUE(link_started());
    app->send_command(TrackerCommand::FileReport);
    ASSERT_TRUE(handle_until<ev::Filed>());
    ASSERT_FALSE(app->tracking.active);
    ASSERT_TRUE(handle_until<ev::Ended>());
  }
};

TEST(NextLeg, AFiledFlightLeavesTheFormAtTheArrivalWithNoDestination) {
  Leg f;
  DesktopApp& app = *f.app;
  app.flights.assignments = {flight(7, "EGLL", "EGWU", "Cadet")};
  app.pick_assignment(0);
  app.form.flight_number = "NWV101";
  const std::string aircraft = app.form.aircraft;
  f.fly_and_file();
  EXPECT_EQ(app.form.from, "EGWU");
  EXPECT_EQ(app.form.to, "");
  EXPECT_EQ(app.form.flight_number, "") << "the number was the last flight's";
  EXPECT_EQ(app.form.aircraft, aircraft) << "the pilot sits in the same aircraft";
  EXPECT_FALSE(app.flights.selected) << "the flight flown is no longer picked";
  EXPECT_FALSE(app.plan_from_form().AssignmentId);

  // one click more opens nothing: the next leg has no destination yet
  f.link = std::make_shared<test_support::ScriptedLinkState>();
  app.start_tracking();
  EXPECT_FALSE(app.tracking.active);
  ASSERT_TRUE(app.dialog);
  EXPECT_TRUE(std::holds_alternative<dialog::Notice>(*app.dialog));
  EXPECT_EQ(f.flight_site->start_calls().size(), 1u);
}

TEST(NextLeg, AFreeFlightFromElsewhereAsksToTravelFirst) {
  Leg f;
  DesktopApp& app = *f.app;
  app.form.from = "EGKK";
  f.site->travelled = TravelResult{.location = "EGKK", .balance_cr = 900, .fare = 100};
  app.start_tracking();
  EXPECT_FALSE(app.tracking.active);
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(dialog_title(*app.dialog), "Travel first?");
  EXPECT_EQ(dialog_text(*app.dialog),
            "You're at EGLL, and this flight leaves from EGKK. Buy a ticket to EGKK and start the flight?");

  app.answer_dialog(true);
  f.handle_next();
  EXPECT_EQ(f.site->calls().front(), "travel EGKK");
  EXPECT_TRUE(app.tracking.active) << "there now, the flight starts without asking again";
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_EQ(f.flight_site->start_calls().size(), 1u);
  EXPECT_EQ(f.flight_site->start_calls()[0].plan.Departure, "EGKK");
  ASSERT_TRUE(f.link_started());
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

TEST(NextLeg, WhereThePilotIsUnknownOrTheSameNothingIsAsked) {
  for (const char* airport : {"", "EGLL"}) {
    SCOPED_TRACE(airport);
    Leg f;
    DesktopApp& app = *f.app;
    app.account.airport = airport;
    app.start_tracking();
    EXPECT_TRUE(app.tracking.active);
    ASSERT_TRUE(f.link_started());
    f.link->close();
    ASSERT_TRUE(f.handle_until<ev::Ended>());
  }
}

TEST(LinkMended, ASimulatorSettingChangedBeforeTheFirstSampleRestartsTheLinkForTheSameFlight) {
  Leg f;
  DesktopApp& app = *f.app;
  app.simulator.xplane_host = "nowhere";
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_TRUE(f.link_started());
  const auto first = f.link;
  ASSERT_TRUE(first->send(StatusMessage{"Can't find the X-Plane PC \"nowhere\".", true}));
  ASSERT_TRUE(first->send_status("Waiting for the MSFS bridge on port 49005…"));
  ASSERT_TRUE(f.handle_until<ev::SimStatus>());
  ASSERT_TRUE(f.handle_until<ev::SimStatus>());
  EXPECT_EQ(app.tracking.sim_status, "Can't find the X-Plane PC \"nowhere\".")
      << "what failed stays over the words of the link that still looks";
  EXPECT_EQ(status_strip(app.tracking, app.account).tone, StripTone::Trouble);
  EXPECT_TRUE(app.simulator_editable());

  f.link = std::make_shared<test_support::ScriptedLinkState>();
  app.simulator.xplane_host = "127.0.0.1";
  app.restart_link();
  EXPECT_EQ(first->stop_count(), 1);
  ASSERT_TRUE(f.link_started());
  EXPECT_EQ(f.link_settings.back().XPlaneHost, "127.0.0.1");
  EXPECT_FALSE(app.tracking.waits.link_problem);

  ASSERT_TRUE(f.link->send_sample(51.47));
  ASSERT_TRUE(f.handle_until<ev::Progress>());
  EXPECT_FALSE(app.simulator_editable()) << "a link that delivers stays";
  const std::size_t links = f.link_settings.size();
  app.restart_link();
  EXPECT_EQ(f.link_settings.size(), links);
  EXPECT_EQ(f.flight_site->start_calls().size(), 1u) << "one flight all along";
  EXPECT_TRUE(f.flight_site->cancel_calls().empty());
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

// A link to an X-Plane PC that can't be found ends as it starts, which would end the
// flight: a mistyped name leaves the link that still looks, and says why.
TEST(LinkMended, AnXPlanePCThatCantBeFoundKeepsTheFlightWaitingOnTheLinkItHas) {
  Leg f;
  DesktopApp& app = *f.app;
  app.simulator.sim_choice = SimChoice::XPlane;
  app.simulator.xplane_port = 49010;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_TRUE(f.link_started());
  const auto first = f.link;
  const std::size_t links = f.link_settings.size();

  f.xplane_missing = "Can't find the X-Plane PC \"xplane-pc\".";
  app.simulator.xplane_host = "xplane-pc";
  app.restart_link();
  EXPECT_EQ(f.link_settings.size(), links) << "no link to a PC that can't be found";
  EXPECT_EQ(first->stop_count(), 0) << "the link that looks goes on";
  EXPECT_EQ(status_strip(app.tracking, app.account).text,
            "Can't find the X-Plane PC \"xplane-pc\". Change the Simulator settings to try again; the flight "
            "stays open.");
  EXPECT_TRUE(app.simulator_editable());

  f.xplane_missing.reset();
  f.link = std::make_shared<test_support::ScriptedLinkState>();
  app.simulator.xplane_host = "127.0.0.1";
  app.restart_link();
  EXPECT_EQ(first->stop_count(), 1);
  ASSERT_TRUE(f.link_started());
  EXPECT_FALSE(app.tracking.waits.link_problem);
  ASSERT_TRUE(f.link->send_sample(51.47));
  ASSERT_TRUE(f.handle_until<ev::Progress>());
  EXPECT_TRUE(app.tracking.active);
  EXPECT_EQ(f.flight_site->start_calls().size(), 1u);
  EXPECT_TRUE(f.flight_site->cancel_calls().empty());
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

// Settings whose link fails as it starts (MSFS read directly where there is no
// SimConnect.dll) leave the flight waiting for the next settings, not ended.
TEST(LinkMended, NewSettingsWhoseLinkFailsAtOnceLeaveTheFlightWaiting) {
  Leg f;
  DesktopApp& app = *f.app;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  ASSERT_TRUE(f.link_started());

  f.link = std::make_shared<test_support::ScriptedLinkState>("msfs");
  app.simulator.sim_choice = SimChoice::Msfs;
  app.restart_link();
  ASSERT_TRUE(f.link_started());
  ASSERT_TRUE(f.link->send(StatusMessage{"SimConnect.dll not found, so MSFS can't be read.", true}));
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::SimStatus>());
  // a closed link ends a flight within moments: none ends this one
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    ASSERT_TRUE(f.no_tracker_event_pending()) << "the flight heard the failed link end";
  EXPECT_TRUE(app.tracking.active);
  EXPECT_TRUE(app.simulator_editable());
  EXPECT_EQ(status_strip(app.tracking, app.account).tone, StripTone::Trouble);

  f.link = std::make_shared<test_support::ScriptedLinkState>();
  app.simulator.sim_choice = SimChoice::XPlane;
  app.restart_link();
  ASSERT_TRUE(f.link_started());
  ASSERT_TRUE(f.link->send_sample(51.47));
  ASSERT_TRUE(f.handle_until<ev::Progress>());
  EXPECT_EQ(f.flight_site->start_calls().size(), 1u);
  EXPECT_TRUE(f.flight_site->cancel_calls().empty());
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

TEST(FilingOutage, TheStripCountsDownToTheNextTryAndTellsSinceWhenTheSiteIsDown) {
  Leg f;
  DesktopApp& app = *f.app;
  app.start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  FlightSample s;
  s.t = 500.0;
  app.handle(TrackerUpdate{1, ev::Progress{FlightProgress{.sample = s, .phase = Phase::Arrived}}});
  app.handle(TrackerUpdate{1, ev::SiteAnswer{false}});
  app.handle(TrackerUpdate{1, ev::Filed{std::unexpected(SiteError{"Down.", 503})}});
  app.handle(TrackerUpdate{1, ev::FilingWait{16.0}});
  EXPECT_EQ(status_strip(app.tracking, app.account).text, "Filing failed: Down. Next try in 16 s");
  EXPECT_EQ(status_strip(app.tracking, app.account).action, StripAction::FileReportNow);
  s.t = 509.5;
  app.handle(TrackerUpdate{1, ev::Progress{FlightProgress{.sample = s, .phase = Phase::Arrived}}});
  EXPECT_EQ(status_strip(app.tracking, app.account).text, "Filing failed: Down. Next try in 7 s");
  EXPECT_TRUE(app.tracking.waits.site_down_since);
  app.handle(TrackerUpdate{1, ev::SiteAnswer{true}});
  EXPECT_FALSE(app.tracking.waits.site_down_since);
  ASSERT_TRUE(f.link_started());
  f.link->close();
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

}  // namespace
}  // namespace pelmora::test
