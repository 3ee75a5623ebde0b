// "Load from SimBrief" in the window, against the stand-in fetcher over real HTTP:
// what the OFP fills, today's flight it is for picked (and the ticket asked for when
// it departs elsewhere), what each failure leaves, and the OFP taken along with the
// flight only when it plans the flight's route.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop_fixture.hpp"
#include "simbrief_standin.hpp"

namespace pelmora::test {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::StartsWith;
namespace ev = tracker_event;

// Each test starts a load in the window model, pumps the message queue until the answer has been
// handled, then reads the form, the log and the request the local fetcher received. SimbriefWindow
// owns both that fetcher and the window. Its constructor only prepares settings, so a test must
// call make() before signed_in() or load(), which both go through app. Tests that start a flight
// also wait for the tracker's own events, and finish by sending Quit and handling Ended.
constexpr const char* demo_line =
    "From SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: NWV109, EGLL to EGWU, A320 G-NWVA, 90 passengers, "
    "14 "
    "min planned.";

// The stand-in listening, and a window whose settings point at it.
struct SimbriefWindow : DesktopFixture {
  // Order matters here: the fetcher listens before its address is asked for, and the address is in
  // the stored settings before a test calls make().
  SimbriefWindow() {
    EXPECT_TRUE(simbrief.listen());
    stored_settings.SiteUrl = "https://va.example";
    stored_settings.SimBriefUrl = simbrief.fetcher_url();
    stored_settings.SimBriefUser = "nwv_demo";
  }
  // Signs in as a pilot at Heathrow with `today`'s flights, as the site's answers would.
  void signed_in(std::vector<Assignment> today) {
    app->account.pilot_id = 1;
    app->account.airport = "EGLL";
    app->on_assignments_loaded(
        AssignmentList{.day = "2026-05-01", .location = "EGLL", .assignments = std::move(today)});
  }
  // "Load from SimBrief" and SimBrief's answer handled.
  void load(std::string user) {
    app->form.simbrief_user = std::move(user);
    app->load_from_simbrief();
    EXPECT_TRUE(app->form.ofp_busy);
    for (;;) {
      auto [status, message] = app->messages_rx.recv_for(answer_limit);
      ASSERT_EQ(status, RecvStatus::Value) << "SimBrief's answer never came";
      // The kind is read before the message is moved into handle(), and the loop ends after
      // handling, so the form already holds the outcome when ofp_busy is checked.
      const bool answer = std::holds_alternative<OfpLoaded>(*message);
      app->handle(std::move(*message));
      if (answer) break;
    }
    EXPECT_FALSE(app->form.ofp_busy);
  }
  // Cuts each line after its first double space, which separates the time from the text. It relies
  // on log lines having that separator.
  std::vector<std::string> log_texts() const {
    std::vector<std::string> texts;
    for (const std::string& line : app->tracking.log) texts.push_back(line.substr(line.find("  ") + 2));
    return texts;
  }
  simbrief_standin::SimbriefStandin simbrief{30s};
};

// Builds on the fixture's flight() and replaces its registration, so a test can choose the
// aircraft. Passing false for here makes a flight that departs from somewhere else.
Assignment today(std::int32_t id, std::string dep, std::string arr, std::string reg, bool here = true) {
  Assignment a = flight(id, std::move(dep), std::move(arr), "Cadet", here);
  a.registration = std::move(reg);
  return a;
}

TEST(SimbriefWindow, TheOfpFillsTheWholeFormForAFreeFlight) {
  SimbriefWindow w;
  w.make();
  // Planted so that the test can see the load clear it.
  w.app->form.pending_fleet_id = 9;
  // The blanks around the user are deliberate: both the saved setting and the request must carry
  // the trimmed name.
  w.load(" nwv_demo ");
  const FlightFormModel& form = w.app->form;
  EXPECT_EQ(form.flight_number, "NWV109");
  EXPECT_EQ(form.from, "EGLL");
  EXPECT_EQ(form.to, "EGWU");
  EXPECT_EQ(form.aircraft, "A320 G-NWVA");
  EXPECT_FALSE(form.cargo);
  EXPECT_EQ(form.load, 90);
  EXPECT_EQ(form.planned_minutes, 14);
  EXPECT_EQ(form.pending_fleet_id, std::nullopt) << "the OFP names its own aircraft";
  EXPECT_EQ(form.ofp_line, demo_line);
  EXPECT_THAT(w.log_texts(), Contains(demo_line));
  ASSERT_TRUE(form.ofp);
  EXPECT_EQ(form.ofp->id, "171093551");
  ASSERT_FALSE(w.saved.empty());
  EXPECT_EQ(w.saved.back().SimBriefUser, "nwv_demo") << "typed once, kept for the next start";
  const auto asked = w.simbrief.received();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].username, "nwv_demo");
}

TEST(SimbriefWindow, TodaysFlightTheOfpIsForIsPickedForItsBonus) {
  SimbriefWindow w;
  w.make();
  // The first flight shares departure and aircraft with the OFP and differs in arrival alone, so
  // picking index 1 shows that the arrival is compared too.
  w.signed_in({today(101, "EGLL", "LFPG", "G-NWVA"), today(109, "EGLL", "EGWU", "G-NWVA")});
  w.load("nwv_demo");
  ASSERT_EQ(w.app->flights.selected, 1u);
  EXPECT_TRUE(w.app->flights.scroll_to_selection);
  const FlightFormModel& form = w.app->form;
  EXPECT_EQ(form.aircraft, "Airbus A320 G-NWVA") << "the route, aircraft and load are today's flight's";
  // The assignment's 150 passengers win over the 90 in the OFP, while the flight number and the
  // planned minutes still come from the OFP.
  EXPECT_EQ(form.load, 150);
  EXPECT_EQ(form.flight_number, "NWV109");
  EXPECT_EQ(form.planned_minutes, 14);
  EXPECT_EQ(form.ofp_line, "From SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: NWV109, 14 min planned.");
  EXPECT_THAT(w.log_texts(),
              Contains("The OFP is for today's flight EGLL to EGWU in G-NWVA: it is picked, so "
                       "the 25% bonus applies."));

  w.app->start_tracking();
  ASSERT_TRUE(w.handle_until<ev::Started>());
  const auto started = w.flight_site->start_calls();
  ASSERT_EQ(started.size(), 1u);
  const FlightPlan& plan = started[0].plan;
  EXPECT_EQ(plan.AssignmentId, 109);
  EXPECT_EQ(plan.FlightNumber, "NWV109");
  EXPECT_EQ(plan.PlannedMinutes, 14);
  ASSERT_TRUE(w.app->tracking.ofp) << "the flight is held against its OFP";
  EXPECT_EQ(w.app->tracking.ofp->id, "171093551");
  w.app->send_command(TrackerCommand::Quit);
  ASSERT_TRUE(w.handle_until<ev::Ended>());
}

// The freighter's OFP is for today's flight from Frankfurt: picked, and the travel
// question comes as for a flight picked by hand.
TEST(SimbriefWindow, AFlightElsewhereAsksForTheTicket) {
  SimbriefWindow w;
  w.make();
  Assignment freighter = today(106, "EDDF", "KJFK", "D-ANWF", false);
  // No passengers and 90,000 kg of cargo turn the form to cargo, with the load counted in
  // kilograms.
  freighter.pax = 0;
  freighter.cargo_kg = 90000;
  freighter.fare = 130;
  w.signed_in({today(101, "EGLL", "LFPG", "G-NWVA"), freighter});
  w.load("4512775");
  ASSERT_EQ(w.app->flights.selected, 1u);
  EXPECT_TRUE(w.app->form.cargo);
  EXPECT_EQ(w.app->form.load, 90000);
  w.app->start_tracking();
  ASSERT_TRUE(w.app->dialog);
  const auto* travel = std::get_if<dialog::ConfirmTravel>(&*w.app->dialog);
  ASSERT_NE(travel, nullptr);
  EXPECT_EQ(travel->dep, "EDDF");
  EXPECT_EQ(travel->registration, "D-ANWF");
  EXPECT_TRUE(w.flight_site->start_calls().empty());
}

// Whatever goes wrong, one line says so and the form stays as it was, the OFP
// loaded before included.
TEST(SimbriefWindow, AFailedLoadLeavesTheFormAsItWas) {
  struct Case {
    std::string user;
    std::string line;
  };
  const Case cases[] = {
      {"bob", "SimBrief has no OFP for bob: Unknown UserID."},
      {"nwv_noplan", "SimBrief has no OFP for nwv_noplan: No flight plan on file for the specified user."},
      {"nwv_html", "SimBrief sent back something that isn't an OFP."},
      {"nwv_broken", "SimBrief sent back something that isn't an OFP."},
      {"nwv_slow", "SimBrief took too long to answer."},
      {"", "Type your SimBrief user first: your Navigraph alias or pilot ID."},
  };
  SimbriefWindow w;
  // Shortened before make() so that the slow user's case ends after about a second.
  w.simbrief_transport.timeout = 1s;
  w.make();
  w.load("nwv_demo");
  // A good load comes first, so there is an OFP and a filled form that the failures could damage.
  const FlightFormModel before = w.app->form;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    // The empty user takes the same path as the others: load() expects the busy flag and an
    // OfpLoaded message for it as well.
    w.load(c.user);
    EXPECT_EQ(w.app->form.ofp_line, c.line);
    // Two neighbouring cases give the same text, and the repeated log line may carry a count
    // behind it, hence a prefix match.
    EXPECT_THAT(w.log_texts().back(), StartsWith(c.line)) << "the same line again is counted";
    EXPECT_EQ(w.app->form.ofp, before.ofp);
    // Plans are compared instead of whole forms, because the user and the OFP line do change with
    // each case.
    EXPECT_EQ(w.app->plan_from_form(), before.plan(nullptr));
  }
  w.app->form.simbrief_user = "evil\x1b[2J";
  w.load("evil\x1b[2J");
  // The escape byte becomes U+FFFD, three bytes in UTF-8, and the printable "[2J" behind it stays.
  EXPECT_EQ(w.log_texts().back(), "SimBrief has no OFP for evil\xEF\xBF\xBD[2J: Unknown UserID.")
      << "SimBrief's echo of the user reaches the log printable";
}

TEST(SimbriefWindow, AnOfpForAnotherRouteStaysBehind) {
  SimbriefWindow w;
  w.make();
  w.load("nwv_demo");
  // Changed after the load, so the form still holds the OFP for EGWU when the flight to EGKK
  // starts.
  w.app->form.to = "EGKK";
  w.app->start_tracking();
  ASSERT_TRUE(w.handle_until<ev::Started>());
  EXPECT_FALSE(w.app->tracking.ofp);
  EXPECT_THAT(w.log_texts(),
              Contains("The SimBrief OFP is for EGLL to EGWU, not this flight: it is flown without it."));
  w.app->send_command(TrackerCommand::Quit);
  ASSERT_TRUE(w.handle_until<ev::Ended>());
}

}  // namespace
}  // namespace pelmora::test
