// Unfinished flights of the journal at start: which one the window offers once the
// pilot has signed in, and what each answer does, with a real journal file in the
// user's state folder and the real tracker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop_fixture.hpp"
#include "journal/flight_recorder.hpp"
#include "journal/track_export.hpp"
#include "journal/user_journal.hpp"
#include "session/block_time.hpp"
#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"
#include "support/temp_folder.hpp"

namespace pelmora::test {
namespace {

using test_support::Flight;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace ev = tracker_event;

constexpr const char* site_address = "https://va.example/air";
constexpr std::int32_t pilot_id = 7;

// The user's state folder moved to a fresh temporary one for the test's length.
class StateHome {
 public:
  StateHome() { set(folder_.path().string()); }
  ~StateHome() { set(""); }
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;

 private:
  static void set(const std::string& value) {
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", value.c_str());
#else
    if (value.empty()) {
      unsetenv("XDG_STATE_HOME");
    } else {
      setenv("XDG_STATE_HOME", value.c_str(), 1);
    }
#endif
  }
  TempFolder folder_{"pelmora-state-"};
};

std::shared_ptr<Journal> user_journal() {
  auto opened = open_user_journal();
  EXPECT_TRUE(opened.has_value()) << opened.error().message;
  return opened ? opened->journal : nullptr;
}

FlightPlan plan_to(std::string arr) {
  FlightPlan plan;
  plan.FlightNumber = "NWV12";
  plan.Departure = "EDDF";
  plan.Arrival = std::move(arr);
  plan.Aircraft = "A320";
  plan.Pax = 150;
  return plan;
}

// The first part of a flight, or all of it up to parking, as a tracker journals it.
Flight flown_until_cruise() {
  Flight flight(test_support::flight_start_t, 0.2);
  flight.parked(2).taxi(40, 15).takeoff_roll().airborne(60, 1500).airborne(20, 0);
  return flight;
}
Flight flown_until_parked() {
  Flight flight = flown_until_cruise();
  flight.airborne(60, -1500).touchdown(-180, 1.3).taxi(20, 15).parked(5);
  return flight;
}

struct Kept {
  std::int64_t local_id = 0;
  std::size_t points = 0;
  FlightStatus status = FlightStatus::Open;
};

Kept journal_flight(const std::shared_ptr<Journal>& journal, std::string_view site, std::int32_t pilot,
                    std::int32_t flight_id, const FlightPlan& plan, const Flight& flight,
                    std::optional<Ofp> ofp = std::nullopt) {
  FlightSession session(plan, nullptr);
  session.set_sim_key("xplane");
  session.opened(flight_id);
  FlightRecorder recorder(JournalTarget{journal, std::string(site), pilot, nullptr, std::move(ofp)});
  recorder.opened(session.state());
  for (const FlightSample& s : flight.samples()) {
    session.update(s);
    recorder.sampled(session, s.t);
    session.queue_new_positions();
    session.drain_events();
  }
  recorder.flush(session.state());
  EXPECT_FALSE(recorder.take_problem());
  auto kept = journal->load_flight(recorder.local_id().value_or(0));
  EXPECT_TRUE(kept.has_value());
  if (!kept) return {};
  return {kept->local_id, kept->points.size(), kept->status};
}

// A window started with the site and key stored, the journal in the user's state
// folder, and the pilot check that every start makes, handled.
struct Started : DesktopFixture {
  Started() : DesktopFixture(stored()) {
    site->pilot = PilotInfo{.id = pilot_id, .username = "demo", .display_name = "Demo Pilot"};
    open_journal = [] { return open_user_journal(); };
    // A progress for every sample, so the test can tell when all were handled.
    tracker_timings.progress_interval = {};
    make();
  }
  static Settings stored() {
    Settings s;
    s.SiteUrl = site_address;
    s.ApiKey = "key-1";
    s.Simulator = SimChoice::XPlane;
    s.XPlaneHost = "127.0.0.1";
    return s;
  }
  // The pilot check's answer, which brings the offer.
  void signed_in() {
    handle_next();
    ASSERT_TRUE(app->account.pilot_id);
  }
  const dialog::UnfinishedFlight* offer() const {
    return app->dialog ? std::get_if<dialog::UnfinishedFlight>(&*app->dialog) : nullptr;
  }
  // Presses the offer's button with this caption.
  void choose(std::string_view caption) {
    ASSERT_TRUE(app->dialog);
    const auto buttons = dialog_buttons(*app->dialog);
    const auto at = std::find(buttons.begin(), buttons.end(), caption);
    ASSERT_NE(at, buttons.end()) << caption;
    app->press_dialog_button(static_cast<std::size_t>(at - buttons.begin()));
  }
  void send_samples(const Flight& flight, std::size_t from) {
    ASSERT_TRUE(link_started());
    for (std::size_t i = from; i < flight.samples().size(); ++i) link->send_sample(flight.samples()[i]);
  }
  // Handles messages until the tracker has taken the sample at `t`.
  bool handle_until_sample(double t) {
    for (;;) {
      auto [status, message] = app->messages_rx.recv_for(answer_limit);
      if (status != RecvStatus::Value) return false;
      const auto* update = std::get_if<TrackerUpdate>(&*message);
      const auto* progress = update ? std::get_if<ev::Progress>(&update->event) : nullptr;
      const bool found = progress && progress->progress.sample.t == t;
      app->handle(std::move(*message));
      if (found) return true;
    }
  }
  // Closes the window during the flight the way the pilot does: asked, then yes.
  void close_window() {
    ASSERT_EQ(app->on_close_request(), CloseDecision::KeepOpen);
    app->answer_dialog(true);
    ASSERT_EQ(app->on_close_request(), CloseDecision::Close);
  }
  std::vector<std::string> log_texts() const {
    std::vector<std::string> texts;
    for (const auto& line : app->tracking.log) texts.push_back(line.substr(line.find("  ") + 2));
    return texts;
  }
};

TEST(UnfinishedFlight, TheNewestOfThisSiteAndPilotIsOfferedOnceSignedIn) {
  StateHome home;
  auto journal = user_journal();
  ASSERT_TRUE(journal);
  const Kept older =
      journal_flight(journal, "https://va.example/air/", pilot_id, 11, plan_to("EDDM"), flown_until_cruise());
  const Kept newest =
      journal_flight(journal, "https://va.example/air/", pilot_id, 12, plan_to("EDDH"), flown_until_parked());
  ASSERT_EQ(older.status, FlightStatus::Open);
  ASSERT_EQ(newest.status, FlightStatus::Arrived);
  // Newer still, but of another site and of another pilot.
  journal_flight(journal, "https://other.example/", pilot_id, 13, plan_to("EDDB"), flown_until_cruise());
  journal_flight(journal, "https://va.example/air/", 8, 14, plan_to("EDDB"), flown_until_cruise());
  journal.reset();

  Started f;
  EXPECT_FALSE(f.app->dialog) << "nothing is offered before the pilot is known";
  f.signed_in();
  const auto* offer = f.offer();
  ASSERT_TRUE(offer) << testing::PrintToString(f.log_texts());
  EXPECT_EQ(offer->flight_id, 12);
  EXPECT_EQ(offer->local_id, newest.local_id);
  EXPECT_EQ(dialog_title(*f.app->dialog), "Unfinished flight");
  EXPECT_EQ(dialog_text(*f.app->dialog), "An unfinished flight was found: #12 EDDF to EDDH, " +
                                             std::to_string(newest.points) +
                                             " track points kept. It has arrived; only its report is "
                                             "still to be filed.");
  EXPECT_THAT(dialog_buttons(*f.app->dialog),
              ElementsAre("File report now", "Leave for later", "Cancel flight"));

  f.choose("Leave for later");
  EXPECT_FALSE(f.app->dialog);
  EXPECT_THAT(f.log_texts(), Contains("The unfinished flight #12 is offered again at the next start."));
  f.handle_next();  // today's flights
  f.app->start_pilot_check();
  f.handle_next();
  EXPECT_FALSE(f.app->dialog) << "offered once per start";
  EXPECT_TRUE(f.flight_site->finish_calls().empty());
  EXPECT_TRUE(f.flight_site->cancel_calls().empty());

  // The next start offers it again, and an open flight may be resumed.
  Started next;
  next.signed_in();
  ASSERT_TRUE(next.offer());
  EXPECT_EQ(next.offer()->flight_id, 12);

  auto again = user_journal();
  ASSERT_TRUE(again->mark_filed(newest.local_id).has_value());
  Started third;
  third.signed_in();
  ASSERT_TRUE(third.offer());
  EXPECT_EQ(third.offer()->flight_id, 11);
  EXPECT_EQ(dialog_text(*third.app->dialog),
            "An unfinished flight was found: #11 EDDF to EDDM, " + std::to_string(older.points) +
                " track points kept. To resume, have the aircraft where tracking stopped: a jump counts as "
                "slew.");
  EXPECT_THAT(dialog_buttons(*third.app->dialog),
              ElementsAre("Resume tracking", "File report now", "Leave for later", "Cancel flight"));
}

TEST(UnfinishedFlight, NothingIsOfferedWithoutOne) {
  struct Case {
    std::string_view name;
    bool sign_in_fails;
  };
  const Case cases[] = {{"empty journal", false}, {"sign-in failed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateHome home;
    if (c.sign_in_fails) {
      auto journal = user_journal();
      journal_flight(journal, site_address, pilot_id, 11, plan_to("EDDM"), flown_until_cruise());
    }
    DesktopFixture f(Started::stored());
    f.site->pilot = c.sign_in_fails
                        ? SiteResult<PilotInfo>(std::unexpected(SiteError{"Invalid API key.", 401}))
                        : SiteResult<PilotInfo>(PilotInfo{.id = pilot_id});
    f.open_journal = [] { return open_user_journal(); };
    f.make();
    f.handle_next();
    EXPECT_FALSE(f.app->dialog);
    EXPECT_TRUE(f.app->tracking.log.empty());
  }
}

// The whole road: a flight started in the window, the window closed in the cruise,
// the flight offered at the next start, resumed and flown to its filing.
TEST(UnfinishedFlight, ClosedDuringAFlightThenResumedFromTheOffer) {
  StateHome home;
  Flight flight = flown_until_cruise();
  std::size_t sent = 0;
  {
    Started first;
    first.signed_in();
    EXPECT_FALSE(first.app->dialog);
    first.handle_next();  // today's flights
    first.app->form.fill_from_plan(plan_to("EDDM"));
    first.app->start_tracking();
    ASSERT_TRUE(first.handle_until<ev::Started>());
    first.send_samples(flight, 0);
    sent = flight.samples().size();
    ASSERT_TRUE(first.handle_until_sample(flight.samples().back().t));
    first.close_window();
    EXPECT_TRUE(first.link->wait_stopped()) << "the simulator is let go before the window closes";
  }
  Kept kept;
  {
    auto journal = user_journal();
    auto found = journal->newest_unfinished(site_address, pilot_id);
    ASSERT_TRUE(found.has_value() && found->flight.has_value());
    EXPECT_EQ(found->flight->status, FlightStatus::Open) << "Quit leaves the flight to be resumed";
    EXPECT_EQ(found->flight->state.phase, Phase::Cruise);
    EXPECT_EQ(found->flight->state.last_sample->t, flight.samples().back().t) << "every sample was kept";
    kept = {found->flight->local_id, found->flight->points.size(), found->flight->status};
  }

  Started next;
  next.signed_in();
  ASSERT_TRUE(next.offer()) << testing::PrintToString(next.log_texts());
  EXPECT_EQ(next.offer()->flight_id, 42);
  next.choose("Resume tracking");
  EXPECT_FALSE(next.app->dialog);
  {
    // The first run's lines come back before the resume's own.
    const auto texts = next.log_texts();
    const auto at = [&](std::string_view start) {
      return std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.starts_with(start); });
    };
    EXPECT_LT(at("Flight #42 started: EDDF to EDDM."), at("Phase: cruise")) << testing::PrintToString(texts);
    EXPECT_LT(at("Phase: cruise"), at("Resuming flight #42: ")) << testing::PrintToString(texts);
  }
  EXPECT_EQ(next.app->tracking.profile.profile().t.size(), kept.points)
      << "the profile goes on from the journaled track";
  EXPECT_TRUE(next.app->tracking.active);
  EXPECT_TRUE(next.app->tracking.can_file);
  EXPECT_THAT(next.log_texts(), Contains("Resuming flight #42: EDDF to EDDM, " + std::to_string(kept.points) +
                                         " track points kept."));
  EXPECT_THAT(next.looked_up, ElementsAre("127.0.0.1:49000")) << "the same simulator checks as a start";
  EXPECT_TRUE(next.app->simulator_editable()) << "until it delivers, the resumed link can be mended";
  const double down_from = flight.samples().back().t;
  flight.airborne(60, -1500).touchdown(-180, 1.3).taxi(20, 15).parked(5);
  const double down_to = flight.samples().at(sent).t;
  next.send_samples(flight, sent);
  ASSERT_TRUE(next.handle_until<ev::Filed>());
  // The Profile, live and in the logbook, knows where the window wasn't running.
  const std::vector<Downtime> down{{.from = down_from, .to = down_to}};
  EXPECT_EQ(next.app->tracking.profile.profile().downtimes, down);
  next.app->open_logbook();
  EXPECT_EQ(next.app->logbook.profile.downtimes, down);
  EXPECT_FALSE(next.app->tracking.active);
  EXPECT_EQ(next.app->tracking.headline, "APPROVED · 1,235 Cr");
  EXPECT_THAT(next.log_texts(), Contains("Resumed after 0 min."));
  EXPECT_TRUE(next.flight_site->start_calls().empty()) << "the same flight, not a new one";
  ASSERT_EQ(next.flight_site->finish_calls().size(), 1u);
  EXPECT_EQ(next.flight_site->finish_calls()[0].flight_id, 42);
  ASSERT_TRUE(next.handle_until<ev::Ended>());

  auto journal = user_journal();
  auto filed = journal->load_flight(kept.local_id);
  ASSERT_TRUE(filed.has_value());
  EXPECT_EQ(filed->status, FlightStatus::Filed);
}

// What the window said of its own during the flight (here the link started again
// with new settings) is in the log of the flight resumed after a close.
TEST(UnfinishedFlight, TheWindowsOwnLinesComeBackWithTheResumedFlight) {
  StateHome home;
  const std::string mended = "Connecting to the simulator again with the new settings.";
  const Flight flight = flown_until_cruise();
  {
    Started first;
    first.signed_in();
    first.handle_next();  // today's flights
    first.app->form.fill_from_plan(plan_to("EDDM"));
    first.app->start_tracking();
    ASSERT_TRUE(first.handle_until<ev::Started>());
    ASSERT_TRUE(first.link_started());
    first.link = std::make_shared<test_support::ScriptedLinkState>();
    first.app->restart_link();
    ASSERT_THAT(first.log_texts(), Contains(mended));
    first.send_samples(flight, 0);
    ASSERT_TRUE(first.handle_until_sample(flight.samples().back().t));
    first.close_window();
  }
  Started next;
  next.signed_in();
  next.choose("Resume tracking");
  const auto texts = next.log_texts();
  const auto said = std::find(texts.begin(), texts.end(), mended);
  const auto resuming = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.starts_with("Resuming flight #42: ");
  });
  ASSERT_NE(said, texts.end()) << testing::PrintToString(texts);
  EXPECT_LT(said, resuming) << "said in the first run, kept by the journal";
  next.close_window();
}

// The OFP a flight was planned with comes back with it: the resumed flight is held
// against it to its filing, its track before the stop counted in.
TEST(UnfinishedFlight, AResumedFlightIsStillHeldAgainstItsOfp) {
  StateHome home;
  Ofp ofp;
  ofp.id = "171093551";
  ofp.origin = {"EDDF", OfpPlace{50.0333, 8.5706}};
  ofp.destination = {"EDDM", OfpPlace{48.3538, 11.7861}};
  ofp.block_minutes = 55.0;
  ofp.ramp_fuel_kg = 6000.0;
  ofp.landing_fuel_kg = 5500.0;
  ofp.distance_nm = 170.0;
  Flight flight = flown_until_cruise();
  journal_flight(user_journal(), site_address, pilot_id, 42, plan_to("EDDM"), flight, ofp);
  Started f;
  f.signed_in();
  f.choose("Resume tracking");
  ASSERT_TRUE(f.app->tracking.ofp);
  EXPECT_EQ(*f.app->tracking.ofp, ofp);
  EXPECT_GT(f.app->tracking.tally.distance_nm(), 0.0) << "the track before the stop is counted";
  const double before = f.app->tracking.tally.distance_nm();
  const std::size_t sent = flight.samples().size();
  flight.airborne(60, -1500).touchdown(-180, 1.3).taxi(20, 15).parked(5);
  f.send_samples(flight, sent);
  ASSERT_TRUE(f.handle_until<ev::Filed>());
  const auto& rows = f.app->tracking.plan_rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].label, "Block time");
  EXPECT_NE(rows[0].flown, "–");
  EXPECT_EQ(rows[3].label, "Distance");
  EXPECT_GT(f.app->tracking.flown.distance_nm.value_or(0), before);
  ASSERT_TRUE(f.handle_until<ev::Ended>());
}

TEST(UnfinishedFlight, FileNowSendsTheJournaledReport) {
  struct Case {
    std::string_view name;
    bool parked;
  };
  const Case cases[] = {{"open flight, filed as it is", false}, {"arrived flight", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateHome home;
    const Kept kept = journal_flight(user_journal(), site_address, pilot_id, 11, plan_to("EDDM"),
                                     c.parked ? flown_until_parked() : flown_until_cruise());
    Started f;
    f.xplane_missing = "X-Plane PC not found.";  // filing needs no simulator
    f.signed_in();
    f.choose("File report now");
    EXPECT_TRUE(f.app->tracking.active);
    EXPECT_FALSE(f.app->tracking.can_file) << "the report is on its way";
    ASSERT_TRUE(f.handle_until<ev::Filed>());
    EXPECT_FALSE(f.app->tracking.active);
    ASSERT_EQ(f.flight_site->finish_calls().size(), 1u);
    EXPECT_EQ(f.flight_site->finish_calls()[0].flight_id, 11);
    // The journaled points reach the site: those it didn't have go up as the
    // flight is resumed (its answer says the flight is still open), the rest
    // with the report.
    std::size_t sent = f.flight_site->finish_calls()[0].report["points"].size();
    for (const auto& upload : f.flight_site->upload_calls()) sent += upload.positions.size();
    EXPECT_EQ(sent > 0, kept.points > 0);
    EXPECT_TRUE(f.flight_site->start_calls().empty());
    ASSERT_TRUE(f.handle_until<ev::Ended>());
    if (c.parked) {
      EXPECT_FALSE(f.link->started()) << "an arrived flight needs no simulator";
    }
    auto filed = user_journal()->load_flight(kept.local_id);
    ASSERT_TRUE(filed.has_value());
    EXPECT_EQ(filed->status, FlightStatus::Filed);
  }
}

TEST(UnfinishedFlight, AReportTheSiteRefusedIsOfferedAgainAtTheNextStart) {
  StateHome home;
  const Kept kept =
      journal_flight(user_journal(), site_address, pilot_id, 11, plan_to("EDDM"), flown_until_parked());
  {
    Started f;
    for (int i = 0; i < 100; ++i) f.flight_site->script_finish(std::unexpected(SiteError{"HTTP 503", 503}));
    f.signed_in();
    f.choose("File report now");
    ASSERT_TRUE(f.handle_until<ev::Filed>());
    EXPECT_TRUE(f.app->tracking.active);
    EXPECT_TRUE(f.app->tracking.can_file) << "the pilot may try again";
    f.close_window();
  }
  Started next;
  next.signed_in();
  ASSERT_TRUE(next.offer());
  EXPECT_EQ(next.offer()->local_id, kept.local_id);
  EXPECT_TRUE(next.offer()->arrived);
}

TEST(UnfinishedFlight, CancelAsksFirstThenCancelsOnTheSiteAndOffersTheNext) {
  StateHome home;
  auto journal = user_journal();
  const Kept older =
      journal_flight(journal, site_address, pilot_id, 11, plan_to("EDDM"), flown_until_cruise());
  const Kept newest =
      journal_flight(journal, site_address, pilot_id, 12, plan_to("EDDH"), flown_until_cruise());

  Started f;
  f.signed_in();
  f.handle_next();  // today's flights
  f.choose("Cancel flight");
  ASSERT_TRUE(f.app->dialog);
  EXPECT_EQ(dialog_text(*f.app->dialog), "Cancel this flight? Nothing will be saved.");
  f.app->answer_dialog(false);
  ASSERT_TRUE(f.offer()) << "no goes back to the offer";
  EXPECT_EQ(f.offer()->flight_id, 12);
  EXPECT_TRUE(f.nothing_pending());

  f.choose("Cancel flight");
  f.app->answer_dialog(true);
  EXPECT_FALSE(f.app->dialog);
  f.handle_next();
  EXPECT_THAT(f.flight_site->cancel_calls(), ElementsAre(12));
  EXPECT_THAT(f.log_texts(), Contains("Flight #12 cancelled."));
  EXPECT_EQ(journal->load_flight(newest.local_id)->status, FlightStatus::Cancelled);
  ASSERT_TRUE(f.offer()) << "the next unfinished flight";
  EXPECT_EQ(f.offer()->local_id, older.local_id);
  EXPECT_FALSE(f.app->tracking.active);
}

TEST(UnfinishedFlight, ACancelTheSiteRefusesKeepsTheFlight) {
  struct Case {
    std::string_view name;
    SiteError error;
    FlightStatus status;
    std::string log;
  };
  const Case cases[] = {
      {"site down", {"The site is down.", 503}, FlightStatus::Open, "Cancel failed: The site is down."},
      {"flight unknown to the site",
       {"No such flight.", 404},
       FlightStatus::Cancelled,
       "The website doesn't know flight #11 (No such flight.); it is no longer offered."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateHome home;
    auto journal = user_journal();
    const Kept kept =
        journal_flight(journal, site_address, pilot_id, 11, plan_to("EDDM"), flown_until_cruise());
    Started f;
    f.flight_site->script_cancel(std::unexpected(c.error));
    f.signed_in();
    f.handle_next();  // today's flights
    f.choose("Cancel flight");
    f.app->answer_dialog(true);
    f.handle_next();
    EXPECT_THAT(f.log_texts(), Contains(c.log));
    EXPECT_EQ(journal->load_flight(kept.local_id)->status, c.status);
    if (c.status == FlightStatus::Open) {
      ASSERT_TRUE(f.app->dialog);
      EXPECT_EQ(dialog_title(*f.app->dialog), "Couldn't cancel the flight");
      EXPECT_EQ(dialog_text(*f.app->dialog), c.error.message);
    } else {
      EXPECT_FALSE(f.app->dialog);
    }
  }
}

// The site down when the aircraft parks: the report goes on the third try, over a
// minute later. The result card, the logbook, the export and the report all show
// the block time to the parking, not to the filing.
TEST(Logbook, AfterAFilingOutageTheCardTheLogbookAndTheReportShowOneBlockTime) {
  StateHome home;
  Started f;
  for (int i = 0; i < 2; ++i)
    f.flight_site->script_finish(std::unexpected(SiteError{"The site is down for maintenance.", 503}));
  f.signed_in();
  f.handle_next();  // today's flights
  f.app->form.fill_from_plan(plan_to("EDDM"));
  f.app->start_tracking();
  ASSERT_TRUE(f.handle_until<ev::Started>());
  Flight flight = flown_until_parked();
  f.send_samples(flight, 0);
  for (int refused = 0; refused < 2; ++refused) {
    ASSERT_TRUE(f.handle_until<ev::Filed>());
    const std::size_t from = flight.samples().size();
    flight.hold(40);  // still at the stand, where every sample tries again
    f.send_samples(flight, from);
  }
  ASSERT_TRUE(f.handle_until<ev::Filed>());
  ASSERT_TRUE(f.handle_until<ev::Ended>());
  DesktopApp& app = *f.app;
  ASSERT_TRUE(app.tracking.result);

  const Json report = f.flight_site->finish_calls().back().report;
  const std::int64_t filed_s =
      report["block_on"].get<std::int64_t>() - report["block_off"].get<std::int64_t>();
  const std::string block = block_time_text(filed_s);
  EXPECT_NE(block, block_time_text(static_cast<std::int64_t>(flight.samples().back().t) -
                                   report["block_off"].get<std::int64_t>()))
      << "the outage must make the filing's moment another minute";
  EXPECT_THAT(app.tracking.flown_summary, HasSubstr("Block " + block));
  app.open_logbook();
  ASSERT_EQ(app.logbook.entries.size(), 1u);
  EXPECT_EQ(filed_block_seconds(app.logbook.entries[0].block_off, app.logbook.entries[0].block_on), filed_s);
  ASSERT_TRUE(app.logbook.flight);
  EXPECT_THAT(track_gpx(*app.logbook.flight), HasSubstr("block " + block));
}

// A flight filed from the window is in its logbook with its track and touchdown,
// and its track exports where the pilot says, in the format chosen.
TEST(Logbook, AFiledFlightIsListedOpensWithItsViewsAndExports) {
  StateHome home;
  journal_flight(user_journal(), site_address, pilot_id, 11, plan_to("EDDM"), flown_until_parked());
  Started f;
  f.signed_in();
  f.choose("File report now");
  ASSERT_TRUE(f.handle_until<ev::Filed>());
  ASSERT_TRUE(f.handle_until<ev::Ended>());

  DesktopApp& app = *f.app;
  app.open_logbook();
  EXPECT_TRUE(app.logbook.open);
  ASSERT_EQ(app.logbook.entries.size(), 1u) << app.logbook.status;
  EXPECT_EQ(app.logbook.entries[0].flight_id, 11);
  EXPECT_EQ(app.logbook.totals.flights, 1);
  ASSERT_EQ(app.logbook.selected, 0u) << "the newest opens by itself";
  ASSERT_TRUE(app.logbook.flight);
  EXPECT_FALSE(app.logbook.flight->track.empty());
  EXPECT_FALSE(app.logbook.flight->evidence.touchdowns.empty());
  EXPECT_FALSE(app.logbook.profile.empty());
  EXPECT_TRUE(app.logbook.profile.marks.touchdown);

  TempFolder out{"pelmora-export-"};
  app.ask_logbook_export();
  EXPECT_TRUE(app.logbook.export_asked);
  EXPECT_TRUE(app.logbook.export_path.ends_with("pelmora-flight-11.gpx")) << app.logbook.export_path;
  app.logbook.export_path = (out.path() / "to munich.gpx").string();
  app.choose_export_format(true);
  EXPECT_EQ(app.logbook.export_path, (out.path() / "to munich.kml").string());
  app.export_logbook_flight();
  EXPECT_FALSE(app.logbook.export_asked);
  EXPECT_THAT(app.tracking.log.back(),
              EndsWith("Track exported to " + (out.path() / "to munich.kml").string()));
  std::ifstream kml(out.path() / "to munich.kml");
  const std::string text((std::istreambuf_iterator<char>(kml)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("<kml"));

  app.logbook.export_path = (out.path() / "no such folder" / "x.kml").string();
  app.export_logbook_flight();
  EXPECT_THAT(app.logbook.status, StartsWith("Couldn't export the track: "));
  EXPECT_EQ(app.tracking.log.back().find("Track exported"), std::string::npos);
}

}  // namespace
}  // namespace pelmora::test
