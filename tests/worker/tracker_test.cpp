/*
 * Drives Tracker through flights on a scripted simulator link and a fake airline site, and checks
 * the events it emits, the calls the site gets and what the flight journal holds afterwards. A
 * test scripts the site's answers first, then starts or resumes the tracker, feeds samples through
 * the shared link state and follows the event log to learn how far the tracker has got. Commands
 * overtake samples that still wait, so a test that needs its samples handled before a command
 * waits for their progress or log lines first. Tests with a journal keep it in a temporary folder
 * and read it back through the same Journal object, and the resume tests hand what they read to a
 * second tracker.
 */
#include "worker/tracker.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <atomic>
#include <cmath>
#include <latch>
#include <mutex>
#include <thread>

#include "platform/file_size_signal.hpp"
#include "support/fake_site_api.hpp"
#include "support/flight_stream.hpp"
#include "support/scripted_link.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::EventLog;
using test_support::FakeSiteApi;
using test_support::Flight;
using test_support::ScriptedLink;
using test_support::ScriptedLinkState;
namespace ev = tracker_event;

// The departure has to stay the airport in frankfurt below, and the journal test compares the plan
// it reads back with a fresh one from here.
FlightPlan make_plan() {
  FlightPlan p;
  p.Departure = "EDDF";
  p.Arrival = "EGLL";
  p.Aircraft = "A320";
  p.Pax = 150;
  return p;
}
// The flight stream starts here, so the departure check stays quiet unless moved.
const AirportInfo frankfurt{"EDDF", "Frankfurt", 50.0, 8.5};

// A tracker on a fake site and a scripted link, with every piece reachable.
struct TrackerRig {
  // The defaults keep uploads out of a short test, so that the points go with the report, and give
  // one progress for each sample, which many tests count. The site, link and journal are taken at
  // this call, so a test replaces them before it. No airport answer is scripted here.
  void start(TrackerTimings timings = {.upload_interval = 1h, .progress_interval = 0ms}) {
    commands_ = Tracker::start(make_plan(), site_, std::make_unique<ScriptedLink>(link_), log_.sink(),
                               timings, journal_);
  }
  // Takes a flight as the journal returned it. It doesn't wait for the link, because an arrived
  // flight, or one the site has closed, ends without the link being started.
  void resume(JournaledFlight flight,
              TrackerTimings timings = {.upload_interval = 1h, .progress_interval = 0ms}) {
    commands_ = Tracker::resume(std::move(flight), site_, std::make_unique<ScriptedLink>(link_), log_.sink(),
                                timings, journal_);
  }
  // For a flight that is to be flown on: the wait fails if the tracker ends before it starts the
  // link.
  void resume_running(JournaledFlight flight) {
    site_->script_airport(std::optional<AirportInfo>(frankfurt));
    resume(std::move(flight));
    ASSERT_TRUE(wait_until([&] { return link_->started(); }));
  }
  // The link starts only once the site has accepted the flight, so on return the tracker is past
  // its start call. A failed ASSERT in here leaves this helper only; the test itself runs on.
  void start_running(TrackerTimings timings = {.upload_interval = 1h, .progress_interval = 0ms}) {
    site_->script_airport(std::optional<AirportInfo>(frankfurt));
    start(timings);
    ASSERT_TRUE(wait_until([&] { return link_->started(); }));
  }
  // Queues the samples and returns without waiting for the tracker, so a command sent right
  // afterwards can be handled before them.
  void send(const Flight& flight) {
    for (const auto& s : flight.samples()) link_->send_sample(s);
  }
  template <typename F>
  static bool wait_until(F ready, std::chrono::milliseconds timeout = test_support::state_limit) {
    return test_support::poll_until(ready, timeout);
  }
  // Ended must be the very last event, exactly once.
  void expect_ended_last() {
    ASSERT_TRUE(log_.wait_ended());
    // Leaves time for a stray event after Ended to reach the log before the copy is taken; without
    // the pause it could slip past the check.
    std::this_thread::sleep_for(20ms);
    const auto events = log_.events();
    EXPECT_EQ(EventLog::count_of<ev::Ended>(events), 1u);
    EXPECT_TRUE(std::holds_alternative<ev::Ended>(events.back()));
  }

  // Shared with the tracker, so the test can script answers and read the calls while it runs. A
  // test with its own kind of site puts it here before the start.
  std::shared_ptr<FakeSiteApi> site_ = std::make_shared<FakeSiteApi>();
  // The tracker owns the ScriptedLink and the test keeps this state, so it can still ask for the
  // stop count after the tracker has ended.
  std::shared_ptr<ScriptedLinkState> link_ = std::make_shared<ScriptedLinkState>();
  EventLog log_;
  // Resetting it closes the command channel, which ends the flight as quietly as a quit does.
  Sender<TrackerCommand> commands_;
  // Tests that check the journal fill this in before the start; the others leave it as it is.
  JournalTarget journal_;
};

// The rig is a base of its own, apart from the fixture, so a test that loops over cases can make a
// fresh TrackerRig for each one.
class TrackerTest : public ::testing::Test, public TrackerRig {};

// From boarding to parked again in one stream. The expected landing of 180 fpm comes from the
// touchdown's -180, and the arrival from the brake being set after the aircraft has stopped.
Flight whole_flight() {
  Flight f;
  f.parked(2).taxi(20, 15).takeoff_roll().airborne(30, 1500).airborne(15, 0).airborne(15, -900).touchdown(
      -180);
  // The change made by with() stays for the samples that follow, so the brake is still set through
  // the four seconds of hold, in which the tracker sees the arrival and files.
  f.taxi(10, 20).taxi(5, 0).with([](FlightSample& s) { s.parking_brake = true; }).hold(4);
  return f;
}

// No command is sent here: the filing has to come from the samples alone. Flight number 42, score
// 87 and the earnings are what the fake site answers when nothing else is scripted.
TEST_F(TrackerTest, WholeFlightIsFiledAutomaticallyAfterParking) {
  start_running();
  link_->send(StatusMessage{"Connected to X-Plane."});
  link_->send(AircraftTitleMessage{"Airbus A320"});
  send(whole_flight());
  expect_ended_last();

  const auto logs = log_.logs();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.front(), "Flight #42 started: EDDF to EGLL.");
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Touchdown: 180 fpm, 1.25 G."), logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Phase: arrived"), logs.end());
  EXPECT_EQ(logs.back(), "Report filed: score 87, earned 1,235 Cr.");
  EXPECT_EQ(log_.all<ev::SimStatus>().front().text, "Connected to X-Plane.");
  EXPECT_EQ(log_.all<ev::AircraftTitle>().front().text, "Airbus A320");
  EXPECT_EQ(log_.all<ev::Started>().front().flight_id, 42);

  const auto events = log_.events();
  // The checks below index from the end of the list, so a shorter one has to stop the test here.
  ASSERT_GE(events.size(), 3u);
  // The filing sample always shows its progress; the result comes once the site
  // has answered, and ends the flight.
  const auto filing = std::find_if(events.begin(), events.end(), [](const TrackerEvent& e) {
    const auto* p = std::get_if<ev::Progress>(&e);
    return p && p->progress.filing;
  });
  ASSERT_NE(filing, events.end());
  EXPECT_EQ(std::get<ev::Progress>(*filing).progress.phase, Phase::Arrived);
  // Ended is last, so the result stands just before it, at size - 2; the filing progress has to
  // come earlier than that.
  ASSERT_TRUE(std::holds_alternative<ev::Filed>(events[events.size() - 2]));
  EXPECT_TRUE(std::get<ev::Filed>(events[events.size() - 2]).result.has_value());
  EXPECT_LT(filing - events.begin(), static_cast<std::ptrdiff_t>(events.size()) - 2);

  ASSERT_EQ(site_->start_calls().size(), 1u);
  EXPECT_EQ(site_->start_calls()[0].sim_key, "xplane");
  EXPECT_EQ(site_->airport_calls(), std::vector<std::string>{"EDDF"});
  ASSERT_EQ(site_->finish_calls().size(), 1u);
  // With an hour between uploads nothing goes up during the flight, so the track has to be in the
  // report.
  EXPECT_FALSE(site_->finish_calls()[0].report["points"].empty());
  EXPECT_EQ(link_->stop_count(), 1);
}

TEST_F(TrackerTest, SiteDownDuringTheFlightKeepsEveryPointForTheReport) {
  // Far more refusals than the three the test waits for, so that the fake site's normal acceptance
  // doesn't come in and take points off the waiting list.
  for (int i = 0; i < 1000; ++i)
    site_->script_upload(std::unexpected(SiteError{"HTTP 503 Service Unavailable", 503}));
  start_running({.upload_interval = 5ms, .progress_interval = 0ms});
  Flight f;
  f.parked(2).taxi(100, 15);
  send(f);
  // Three refusals give at least two neighbouring pairs of uploads to compare below.
  ASSERT_TRUE(log_.wait_until([](const auto& events) {
    std::size_t failures = 0;
    for (const auto& e : events)
      if (auto* l = std::get_if<ev::Log>(&e))
        failures += l->text == "Upload failed, will retry: HTTP 503 Service Unavailable";
    return failures >= 3;
  }));
  commands_.send(TrackerCommand::FileReport);
  expect_ended_last();

  // Every failed upload carried all points so far; the report carries them all.
  const auto uploads = site_->upload_calls();
  ASSERT_GE(uploads.size(), 3u);
  // A refused batch stays waiting and newer points join it, so the sizes may stay equal or grow
  // from one upload to the next but not shrink.
  for (std::size_t i = 1; i < uploads.size(); ++i)
    EXPECT_GE(uploads[i].positions.size(), uploads[i - 1].positions.size());
  const auto report = site_->finish_calls().at(0).report;
  EXPECT_GE(report["points"].size(), uploads.back().positions.size());
  EXPECT_EQ(report["points"][0]["phase"], "boarding");
}

TEST_F(TrackerTest, AcceptedPointsAreNotSentAgain) {
  start_running({.upload_interval = 5ms, .progress_interval = 0ms});
  Flight f;
  f.parked(2).taxi(100, 15);
  send(f);
  // Without this wait the report could go before any upload, and there would be no accepted points
  // to compare it with.
  ASSERT_TRUE(wait_until([&] { return !site_->upload_calls().empty(); }));
  commands_.send(TrackerCommand::FileReport);
  expect_ended_last();

  // Points are told apart by their time. The times from the uploads and from the report go into
  // one list, so a point in both shows up as a pair of equal values.
  std::vector<std::int64_t> sent;
  for (const auto& call : site_->upload_calls())
    for (const auto& p : call.positions) sent.push_back(p.t);
  const auto finished = site_->finish_calls();
  for (const auto& p : finished.at(0).report["points"]) sent.push_back(p["t"].get<std::int64_t>());
  std::vector<std::int64_t> unique = sent;
  // std::unique only finds neighbours that are equal, hence the sort; it returns the end exactly
  // when there was no duplicate.
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "a point went to the site twice";
}

bool has_line_starting(const std::vector<std::string>& logs, std::string_view start) {
  return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return l.starts_with(start); });
}

// A site that refuses every report while it is down, and records each one.
struct UnwellSite : FakeSiteApi {
  // Atomic because the test clears it while the tracker may be in the middle of a call.
  std::atomic<bool> down{true};
  SiteResult<FinishResult> finish_flight(std::int32_t flight_id, const Json& report) override {
    // The fake is called even when the answer is thrown away, because that call is what records
    // the report; the tests count refused filings from it.
    auto answer = FakeSiteApi::finish_flight(flight_id, report);
    if (down) return std::unexpected(SiteError{"The site is down for maintenance.", 503});
    return answer;
  }
};

// The sample times of the filings that went out with a sample: that sample's
// progress says so.
std::vector<double> filing_times(const std::vector<TrackerEvent>& events) {
  // These are times in the flight's samples, not on the clock, so the gaps between filings come
  // out the same on a slow machine.
  std::vector<double> times;
  for (const auto& e : events)
    if (auto* p = std::get_if<ev::Progress>(&e); p && p->progress.filing)
      times.push_back(p->progress.sample.t);
  return times;
}

// The rig's link takes these samples one at a time, each once the tracker has
// shown the one before (one progress each) and the site has answered a filing that
// went out with it: the automatic filings then go with the same samples however
// quickly the site answers.
void send_and_wait(TrackerRig& t, const Flight& f, std::size_t first = 0) {
  // A caller that has sent part of the flight already passes the index to go on from.
  for (std::size_t i = first; i < f.samples().size(); ++i) {
    // Both counts come from one copy of the log, taken before the sample goes, so whatever the
    // sample causes counts as new.
    const auto before = t.log_.events();
    const std::size_t shown = EventLog::count_of<ev::Progress>(before);
    const std::size_t answered = EventLog::count_of<ev::Filed>(before);
    t.link_->send_sample(f.samples()[i]);
    ASSERT_TRUE(t.log_.wait_until(
        [&](const auto& events) { return EventLog::count_of<ev::Progress>(events) > shown; }));
    // Only a filing has an answer to wait for; for an ordinary sample the progress is enough.
    if (!t.log_.all<ev::Progress>().back().progress.filing) continue;
    ASSERT_TRUE(t.log_.wait_until(
        [&](const auto& events) { return EventLog::count_of<ev::Filed>(events) > answered; }));
  }
}

TEST_F(TrackerTest, SiteDownAtArrivalIsAskedAfterWaitsThatDouble) {
  auto site = std::make_shared<UnwellSite>();
  // Replaced before start_running(), which hands site_ to the tracker. The local pointer keeps the
  // derived type, so that down can be reached.
  site_ = site;
  start_running();
  Flight f = whole_flight();
  // The flight already ends with four parked seconds, so the outage covers a little over a minute.
  // Counted from the first filing, the tries fall at 0, 1, 3, 7, 15, 31 and 61 s, which makes
  // seven; the bounds of 6 and 8 leave one either way.
  f.hold(60);  // a minute of outage, parked
  send_and_wait(*this, f);

  // Not a filing with every sample: one after 1, 2, 4, 8, 16 and 30 s.
  const auto refused = site->finish_calls().size();
  EXPECT_GE(refused, 6u);
  EXPECT_LE(refused, 8u);
  const auto times = filing_times(log_.events());
  // Every refusal must belong to a filing that went out with a sample, or the gaps below would be
  // measured between the wrong tries.
  ASSERT_EQ(times.size(), refused);
  // The gap before try i is 2 to the power i - 1, capped at 30: try 1 comes after 1 s, try 5 after
  // 16 s, and try 6 after 30 s where doubling alone would give 32.
  for (std::size_t i = 1; i < times.size(); ++i)
    EXPECT_DOUBLE_EQ(times[i] - times[i - 1], std::min(30.0, std::pow(2.0, static_cast<double>(i - 1))))
        << "after the filing at " << i - 1;
  // The pilot is told of each refusal, so this line appears as often as the site refused.
  const auto logs = log_.logs();
  EXPECT_EQ(static_cast<std::size_t>(
                std::count(logs.begin(), logs.end(),
                           "Filing failed: The site is down for maintenance. Nothing is lost: it is filed "
                           "again by itself once parked, or when you file again.")),
            refused);

  // The site is back: the next try, at most 30 s on, files the flight.
  site->down = false;
  const std::size_t sent = f.samples().size();
  // One second more than the longest wait, so the next try falls within these samples wherever the
  // last one was.
  f.hold(31);
  // Sent without waiting for progress: the flight ends at the filing, and the samples behind it
  // are not shown any more.
  for (std::size_t i = sent; i < f.samples().size(); ++i) link_->send_sample(f.samples()[i]);
  expect_ended_last();
  const auto filed = log_.all<ev::Filed>();
  // The refusals and the one acceptance each gave a Filed event.
  ASSERT_EQ(filed.size(), refused + 1);
  EXPECT_TRUE(filed.back().result.has_value());
  const auto all_times = filing_times(log_.events());
  ASSERT_EQ(all_times.size(), refused + 1);
  EXPECT_LE(all_times.back() - all_times[refused - 1], 30.0);
  EXPECT_EQ(log_.logs().back(), "Report filed: score 87, earned 1,235 Cr.");
}

// The command is sent in the middle of a 16 s wait. It must file without a new sample, and after
// its refusal the waits must begin again at 1 s.
TEST_F(TrackerTest, FileReportNowGoesAtOnceDuringAWaitAndStartsTheWaitsAfresh) {
  auto site = std::make_shared<UnwellSite>();
  site_ = site;
  start_running();
  Flight f = whole_flight();
  f.hold(20);  // the tries at 0, 1, 3, 7 and 15 s; the next would be 16 s after the last
  send_and_wait(*this, f);
  const auto refused = site->finish_calls().size();
  // Four refusals mean waits of 1, 2 and 4 s are over, so the wait now running is well above the
  // one second it is to fall back to.
  ASSERT_GE(refused, 4u);

  commands_.send(TrackerCommand::FileReport);
  ASSERT_TRUE(log_.wait_for<ev::Filed>(refused + 1));
  EXPECT_EQ(site->finish_calls().size(), refused + 1) << "the pilot's filing waits for nothing";

  // Refused again, the tracker tries on its own a second later, not sixteen.
  const std::size_t sent = f.samples().size();
  // One second of samples is enough for a wait that started again at 1 s; had the doubling gone
  // on, no filing would come in it and the count below would fall short.
  f.hold(1);
  send_and_wait(*this, f, sent);
  EXPECT_EQ(site->finish_calls().size(), refused + 2);

  site->down = false;
  commands_.send(TrackerCommand::FileReport);
  expect_ended_last();
  EXPECT_TRUE(log_.all<ev::Filed>().back().result.has_value());
  // Three more than before the first command: the pilot's refused filing, the tracker's own try a
  // second later and the accepted one.
  EXPECT_EQ(site->finish_calls().size(), refused + 3);
}

// A site whose uploads wait, once in the call, until the test lets them answer;
// every call is noted in the order the site got it.
struct HeldUploadsSite : FakeSiteApi {
  // A latch opens once and stays open, so uploads that come after count_down() pass straight
  // through.
  std::latch answer_uploads{1};
  // Guards order, which the site's callers write while the test reads it; mutable so that the
  // const calls() can lock it.
  mutable std::mutex mutex;
  std::vector<std::string> order;

  void note(std::string call) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(call));
  }
  // Returns a copy made under the lock, so the test can look at it while more calls come in.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex);
    return order;
  }
  // Stays true once an upload has come in, even after it was answered.
  bool uploading() const {
    const auto c = calls();
    return std::find(c.begin(), c.end(), "upload") != c.end();
  }
  SiteResult<NoRecord> upload_positions(std::int32_t id, const std::vector<Position>& points) override {
    // Noted before the wait: uploading() would otherwise stay false for as long as the call hangs,
    // and the tests wait for it to turn true.
    note("upload");
    answer_uploads.wait();
    return FakeSiteApi::upload_positions(id, points);
  }
  SiteResult<FinishResult> finish_flight(std::int32_t id, const Json& report) override {
    note("finish");
    return FakeSiteApi::finish_flight(id, report);
  }
  SiteResult<NoRecord> cancel_flight(std::int32_t id) override {
    note("cancel");
    return FakeSiteApi::cancel_flight(id);
  }
};

// An upload that doesn't come back holds up nothing the pilot sees: the whole
// flight is shown and journaled while it waits. The report waits for it, so that
// no point goes up twice, and goes once, however often the pilot asks meanwhile.
TEST_F(TrackerTest, AHangingUploadHoldsUpNoSampleAndTheReportWaitsForIt) {
  auto site = std::make_shared<HeldUploadsSite>();
  site_ = site;
  TempFolder folder("pelmora-journal-");
  auto opened = Journal::open(folder.path() / "flights.db");
  ASSERT_TRUE(opened.has_value());
  journal_ = {opened->journal, "https://va.example/", 9};
  // With 1 ms between uploads the first sample is enough to set one off, so the hang begins before
  // the rest of the flight is sent.
  start_running({.upload_interval = 1ms, .progress_interval = 0ms});
  const Flight f = whole_flight();
  // Only this sample goes before the upload is under way, which keeps the held batch to the start
  // of the track and leaves the rest for the report.
  link_->send_sample(f.samples()[0]);
  ASSERT_TRUE(wait_until([&] { return site->uploading(); }));

  for (std::size_t i = 1; i < f.samples().size(); ++i) link_->send_sample(f.samples()[i]);
  // The count covers every sample of the flight, and the latch is still closed, so they were all
  // handled with the upload unanswered.
  ASSERT_TRUE(log_.wait_for<ev::Progress>(f.samples().size()));
  const auto logs = log_.logs();
  for (const char* line : {"Phase: climb", "Phase: descent", "Phase: landed", "Phase: arrived"})
    EXPECT_NE(std::find(logs.begin(), logs.end(), line), logs.end()) << line;
  // Samples go on after the arrival, yet one filing shows: it stays asked for while the upload is
  // out and isn't asked for again.
  EXPECT_EQ(filing_times(log_.events()).size(), 1u) << "the arrival asked for its filing";
  // Together with the arrival this makes three requests to file; the site must see a single finish
  // call below.
  commands_.send(TrackerCommand::FileReport);
  commands_.send(TrackerCommand::FileReport);
  // The first flight in a new journal file has row 1.
  auto journaled = opened->journal->load_flight(1);
  ASSERT_TRUE(journaled.has_value());
  EXPECT_EQ(journaled->status, FlightStatus::Arrived) << "the journal kept up with the samples";
  EXPECT_EQ(site->calls(), std::vector<std::string>{"upload"});
  EXPECT_TRUE(log_.all<ev::Filed>().empty());

  // Only now can the upload return; the order checked below shows that the report went after it.
  site->answer_uploads.count_down();
  expect_ended_last();
  EXPECT_EQ(site->calls(), (std::vector<std::string>{"upload", "finish"}));
  ASSERT_EQ(log_.all<ev::Filed>().size(), 1u);
  EXPECT_TRUE(log_.all<ev::Filed>()[0].result.has_value());
  EXPECT_EQ(log_.all<ev::SiteAnswer>().size(), 1u);
  const auto uploaded = site->upload_calls().at(0).positions;
  const Json report = site->finish_calls().at(0).report;
  ASSERT_FALSE(uploaded.empty());
  ASSERT_FALSE(report["points"].empty());
  // The points are in time order, so it is enough that the report's first one is later than the
  // last one uploaded.
  EXPECT_GT(report["points"][0]["t"].get<std::int64_t>(), uploaded.back().t) << "a point went up twice";
  auto filed = opened->journal->load_flight(1);
  ASSERT_TRUE(filed.has_value());
  EXPECT_EQ(filed->status, FlightStatus::Filed);
  // Each journaled point went to the site exactly once, in the upload or in the report, so the two
  // sizes add up to the track.
  EXPECT_EQ(filed->points.size(), uploaded.size() + report["points"].size());
  // The accepted batch is the front of the track, and those points have to be marked as sent.
  EXPECT_TRUE(std::all_of(filed->points.begin(),
                          filed->points.begin() + static_cast<std::ptrdiff_t>(uploaded.size()),
                          [](const JournaledPoint& p) { return p.sent; }));
}

// While an upload hangs, a quit leaves at once (the call is left to finish on its
// own); a cancel goes to the site once the upload has its answer.
TEST_F(TrackerTest, QuitAndCancelWhileAnUploadHangs) {
  for (const TrackerCommand command : {TrackerCommand::Quit, TrackerCommand::Cancel}) {
    SCOPED_TRACE(command == TrackerCommand::Quit ? "quit" : "cancel");
    auto site = std::make_shared<HeldUploadsSite>();
    // Each command gets its own rig and its own site, since the latch can't be closed again.
    TrackerRig t;
    t.site_ = site;
    t.start_running({.upload_interval = 1ms, .progress_interval = 0ms});
    t.link_->send_sample(Flight().parked(0.25).samples()[0]);
    ASSERT_TRUE(t.wait_until([&] { return site->uploading(); }));
    t.commands_.send(command);
    if (command == TrackerCommand::Quit) {
      // Ended has to come while the upload is still held; the latch is opened only after the
      // checks, so the call left behind can return.
      ASSERT_TRUE(t.log_.wait_ended());
      EXPECT_EQ(t.link_->stop_count(), 1);
      site->answer_uploads.count_down();
    } else {
      // Nothing ends before the site has answered the upload; the test can only
      // let it answer and look at the order.
      EXPECT_TRUE(t.log_.all<ev::Cancelled>().empty());
      site->answer_uploads.count_down();
      t.expect_ended_last();
      // The order shows that the cancel waited for the upload instead of running beside it.
      EXPECT_EQ(site->calls(), (std::vector<std::string>{"upload", "cancel"}));
      EXPECT_EQ(t.log_.logs().back(), "Flight #42 cancelled.");
    }
    EXPECT_TRUE(site->finish_calls().empty());
  }
}

TEST_F(TrackerTest, FileReportBeforeMoving) {
  start_running();
  // A quarter of a second gives a single sample, with the aircraft still parked.
  link_->send_sample(Flight().parked(0.25).samples()[0]);
  // The command could overtake the sample otherwise.
  ASSERT_TRUE(log_.wait_for<ev::Progress>());
  commands_.send(TrackerCommand::FileReport);
  expect_ended_last();

  const auto logs = log_.logs();
  ASSERT_GE(logs.size(), 2u);
  // The warning comes right before the line with the site's answer: the report is sent all the
  // same, and the approval is left to the site.
  EXPECT_EQ(logs[logs.size() - 2], "Filing a flight that never took off: it won't be approved.");
  EXPECT_TRUE(log_.all<ev::Filed>().at(0).result.has_value());
  EXPECT_TRUE(site_->finish_calls().at(0).report["block_off"].is_null());
}

TEST_F(TrackerTest, FailedFileReportKeepsTracking) {
  // One scripted refusal; the second filing gets the fake's normal answer.
  site_->script_finish(std::unexpected(SiteError{"HTTP 500 Internal Server Error", 500}));
  start_running();
  commands_.send(TrackerCommand::FileReport);
  // Waits for the refusal before asking again. A second command sent while the first filing is out
  // would not lead to a second report.
  ASSERT_TRUE(log_.wait_for<ev::Filed>());
  commands_.send(TrackerCommand::FileReport);
  expect_ended_last();
  const auto filed = log_.all<ev::Filed>();
  ASSERT_EQ(filed.size(), 2u);
  EXPECT_EQ(filed[0].result.error().message, "HTTP 500 Internal Server Error");
  EXPECT_TRUE(filed[1].result.has_value());
}

// Whatever the site answers, the flight ends here, with one cancel call and no retry; the answer
// only changes the last log line.
TEST_F(TrackerTest, CancelWithAndWithoutTheSite) {
  struct Case {
    const char* name;
    // With no value nothing is scripted, and the fake site accepts the cancel.
    std::optional<SiteError> failure;
    std::string last_log;
  };
  const Case cases[] = {
      {"accepted", std::nullopt, "Flight #42 cancelled."},
      {"unreachable", SiteError{"Can't reach the site: refused", 0},
       "Cancel failed: Can't reach the site: refused"},
      {"no longer known to the site", SiteError{"No flight 42 on this site.", 404},
       "Flight #42 ended here: the site no longer knows it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackerRig t;
    if (c.failure) t.site_->script_cancel(std::unexpected(*c.failure));
    t.start_running();
    t.commands_.send(TrackerCommand::Cancel);
    t.expect_ended_last();
    const auto events = t.log_.events();
    ASSERT_GE(events.size(), 3u);
    // Cancelled comes even when the site couldn't be reached, right before Ended.
    EXPECT_TRUE(std::holds_alternative<ev::Cancelled>(events[events.size() - 2]));
    EXPECT_EQ(t.log_.logs().back(), c.last_log);
    EXPECT_EQ(t.site_->cancel_calls(), std::vector<std::int32_t>{42});
    EXPECT_EQ(t.link_->stop_count(), 1);
  }
}

// Three ways for a flight to stop without the pilot having decided what becomes of it: nothing is
// filed and nothing is cancelled on the site.
TEST_F(TrackerTest, QuitClosedCommandsAndClosedLinkEndQuietly) {
  enum class How { Quit, DropCommands, CloseLink };
  for (How how : {How::Quit, How::DropCommands, How::CloseLink}) {
    SCOPED_TRACE(static_cast<int>(how));
    TrackerRig t;
    t.start_running();
    if (how == How::Quit) t.commands_.send(TrackerCommand::Quit);
    if (how == How::DropCommands) t.commands_.reset();
    if (how == How::CloseLink) t.link_->close();
    t.expect_ended_last();
    EXPECT_TRUE(t.log_.all<ev::Filed>().empty());
    EXPECT_TRUE(t.log_.all<ev::Cancelled>().empty());
    EXPECT_TRUE(t.site_->finish_calls().empty());
    EXPECT_TRUE(t.site_->cancel_calls().empty());
    // The link is stopped once in each case, also when it was the link that closed.
    EXPECT_EQ(t.link_->stop_count(), 1);
  }
}

// The journal holds the flight from the start to its end, however it ends.
TEST_F(TrackerTest, TheJournalFollowsTheFlightToItsEnd) {
  struct Case {
    const char* name;
    // Runs on a rig that has already started; it has to bring the flight to an end by itself, as
    // the loop only waits for Ended.
    std::function<void(TrackerRig&)> end;
    FlightStatus status;
    // False where a cancel may overtake samples that still wait: how many points were journaled
    // then depends on timing, so their number isn't checked.
    bool whole_track;
  };
  const Case cases[] = {
      {"filed after parking", [](TrackerRig& t) { t.send(whole_flight()); }, FlightStatus::Filed, true},
      {"cancelled",
       [](TrackerRig& t) {
         t.send(Flight().parked(2).taxi(40, 15));
         t.commands_.send(TrackerCommand::Cancel);
       },
       FlightStatus::Cancelled, false},
      {"cancelled, the site no longer knowing it",
       [](TrackerRig& t) {
         t.site_->script_cancel(std::unexpected(SiteError{"No flight 42 on this site.", 404}));
         t.send(Flight().parked(2).taxi(40, 15));
         t.commands_.send(TrackerCommand::Cancel);
       },
       FlightStatus::Cancelled, false},
      {"left for later",
       [](TrackerRig& t) {
         t.send(Flight().parked(2).taxi(40, 15).takeoff_roll().airborne(30, 1500));
         // Every sample handled first: the commands go ahead of waiting samples.
         ASSERT_TRUE(t.wait_until([&] {
           const auto logs = t.log_.logs();
           return std::find(logs.begin(), logs.end(), "Phase: climb") != logs.end();
         }));
         t.commands_.send(TrackerCommand::Quit);
       },
       FlightStatus::Open, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    auto opened = Journal::open(folder.path() / "flights.db");
    ASSERT_TRUE(opened.has_value());
    TrackerRig t;
    t.journal_ = {opened->journal, "https://va.example/", 9};
    t.start_running();
    c.end(t);
    t.expect_ended_last();
    // Rules out a journal that reported trouble and caught up later, which would leave the same
    // row behind.
    EXPECT_TRUE(t.log_.all<ev::JournalProblem>().empty());

    auto kept = opened->journal->load_flight(1);
    ASSERT_TRUE(kept.has_value()) << kept.error().message;
    // A quit leaves the flight open so that it can be resumed; a cancel closes the row even if the
    // site had already lost the flight.
    EXPECT_EQ(kept->status, c.status);
    EXPECT_EQ(kept->pilot_id, 9);
    EXPECT_EQ(kept->state.flight_id, 42);
    EXPECT_EQ(kept->state.plan, make_plan());
    if (c.whole_track) {
      EXPECT_GT(kept->points.size(), 2u);
    }
    if (c.status == FlightStatus::Open) {
      // The phase has to be saved too, since a resumed tracker goes on from this state.
      EXPECT_EQ(kept->state.phase, Phase::Climb);
    }

    // Only the filed flight is in the logbook, with where it departed from.
    auto entries = opened->journal->logbook_entries();
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), c.status == FlightStatus::Filed ? 1u : 0u);
    if (c.status != FlightStatus::Filed) continue;
    auto whole = opened->journal->logbook_flight(1);
    // The outer value says the journal could be read, the inner one that the flight is in the
    // logbook.
    ASSERT_TRUE(whole.has_value() && *whole);
    EXPECT_EQ((*whole)->entry.flight_id, 42);
    EXPECT_EQ((*whole)->entry.score, 87);
    EXPECT_EQ((*whole)->entry.landing_fpm, -180);
    EXPECT_EQ((*whole)->airports.departure, (RouteAirport{"EDDF", 50.0, 8.5}));
    // Only the departure was looked up on the site during the flight, so there is no position to
    // keep for the arrival.
    EXPECT_FALSE((*whole)->airports.arrival);
    EXPECT_EQ((*whole)->track.size(), kept->points.size());
    EXPECT_TRUE((*whole)->evidence == kept->state.evidence);
  }
}

// A file-size limit is how the test makes writes fail; Windows has none.
#ifndef _WIN32
// Writes past this process's file-size limit fail as a full disk's do; the limit
// is lifted again when the scope ends.
struct NoFileWrites {
  // The limit is the whole process's, so while one of these exists every file the test program
  // writes is affected, not just the journal.
  NoFileWrites() {
    // Has to come before the limit is lowered: going past it raises SIGXFSZ, which by default ends
    // the process instead of letting the write fail.
    write_past_file_size_limit_fails();
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Starts from the current values so that only the soft limit changes. The hard limit stays,
    // and an ordinary process may raise the soft one back up to it.
    rlimit none = before;
    none.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileWrites() { lift(); }
  // Puts back the limits saved by the constructor. Calling it more than once does no harm, as
  // before isn't changed again.
  void lift() { ::setrlimit(RLIMIT_FSIZE, &before); }
  rlimit before{};
};

// The journal stops taking writes and takes them again later: the pilot is told
// once, the flight is filed all the same, and the journal ends with the flight
// filed and its whole track.
TEST_F(TrackerTest, AJournalThatFailsAndRecoversEndsWithTheFlightFiled) {
  struct Case {
    std::string_view name;
    bool from_the_start;      // else from the climb on
    bool back_before_filing;  // else only once the report is filed
  };
  const Case cases[] = {
      {"full in the climb, free again after the filing", false, false},
      {"full as the flight opens, free again in the cruise", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    auto opened = Journal::open(folder.path() / "flights.db");
    ASSERT_TRUE(opened.has_value());
    TrackerRig t;
    t.journal_ = {opened->journal, "https://va.example/", 9};
    // A short retry interval lets the journal catch up quickly once there is room. With 100,000
    // retries 5 ms apart, about 500 s, the tracker goes on trying for as long as the test keeps
    // the limit.
    const TrackerTimings timings{.upload_interval = 1h,
                                 .progress_interval = 0ms,
                                 .journal_retry_interval = 5ms,
                                 .journal_retries = 100'000};
    const Flight f = whole_flight();
    // Indexes into the sample stream at which the limit is set or lifted.
    const std::size_t climbing = 100;
    const std::size_t cruising = 200;
    ASSERT_GT(f.samples().size(), cruising);
    // Sends the samples from the first index up to, but not including, the second, then waits for
    // as many progress events as samples sent since the start, so the limit changes only after
    // they have been handled.
    const auto send_until = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) t.link_->send_sample(f.samples()[i]);
      // The flight ends with its filing, before the samples that follow it.
      if (to < f.samples().size()) {
        ASSERT_TRUE(t.log_.wait_for<ev::Progress>(to));
      }
    };
    {
      // Holds the limit while it has a value. It is emptied in the cruise or, at the latest, at
      // the end of this block, after the checks that need the journal still full.
      std::optional<NoFileWrites> full;
      // Before the start, so that the writes which open the flight fail as well.
      if (c.from_the_start) full.emplace();
      t.site_->script_airport(std::optional<AirportInfo>(frankfurt));
      t.start(timings);
      ASSERT_TRUE(t.wait_until([&] { return t.link_->started(); }));
      send_until(0, climbing);
      if (!full) full.emplace();
      send_until(climbing, cruising);
      if (c.back_before_filing) full.reset();
      send_until(cruising, f.samples().size());
      // The site takes the report while the journal may still be full: filing doesn't wait for the
      // disk.
      ASSERT_TRUE(t.log_.wait_for<ev::Filed>());
      EXPECT_TRUE(t.log_.all<ev::Filed>()[0].result.has_value());
      // Still trying to write the filing: the thread hasn't ended.
      if (full) {
        EXPECT_EQ(EventLog::count_of<ev::Ended>(t.log_.events()), 0u);
      }
    }
    // Past the block the limit is gone in both cases, so the tracker can write what it still holds
    // and end.
    t.expect_ended_last();
    const auto problems = t.log_.all<ev::JournalProblem>();
    // Many writes failed in between, but the pilot is told of the trouble a single time.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].text.ends_with(" The flight goes on; the journal is tried again."))
        << problems[0].text;

    auto kept = opened->journal->load_flight(1);
    ASSERT_TRUE(kept.has_value()) << kept.error().message;
    EXPECT_EQ(kept->status, FlightStatus::Filed);
    // The first point must be from boarding and the last from the arrival, whichever part of the
    // flight couldn't be written at the time.
    ASSERT_FALSE(kept->points.empty());
    EXPECT_EQ(kept->points.front().position.phase, "boarding");
    EXPECT_EQ(kept->points.back().position.phase, "arrived");
    // Nothing was uploaded on the way, so the report has the whole track and the journal must have
    // as many points, those from the full stretch included.
    EXPECT_EQ(kept->points.size(), t.site_->finish_calls().at(0).report["points"].size());
    std::vector<std::string> lines;
    for (const auto& line : kept->log) lines.push_back(line.text);
    // In the second case this line was logged while nothing could be written, so finding it shows
    // that log lines are kept for later too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Flight #42 started: EDDF to EGLL."), lines.end());
    auto entries = opened->journal->logbook_entries();
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 1u);
    EXPECT_TRUE(opened->journal->unfinished_flights("https://va.example/", 9)->empty());
  }
}
#endif

TEST_F(TrackerTest, TouchdownsReachTheFrontEndAtContactAndWhenTheirSamplesAreComplete) {
  start_running();
  send(whole_flight());
  expect_ended_last();
  const auto touchdowns = log_.all<ev::Touchdowns>();
  // One landing gives two events: the first at contact, the second once the samples after it are
  // in.
  ASSERT_EQ(touchdowns.size(), 2u);
  for (const auto& t : touchdowns) {
    ASSERT_EQ(t.evidence.touchdowns.size(), 1u);
    EXPECT_EQ(t.evidence.scored, std::optional<std::size_t>(0));
  }
  // In the first event the contact sample is the last one so far. The second has to reach
  // evidence_after_s beyond it, less half a second because the samples come in steps.
  const double contact_t = touchdowns[0].evidence.touchdowns[0].t;
  EXPECT_EQ(touchdowns[0].evidence.samples.back().t, contact_t);
  EXPECT_GT(touchdowns[1].evidence.samples.back().t, contact_t + evidence_after_s - 0.5);

  // The touchdown's line comes first, then its evidence.
  const auto events = log_.events();
  const auto line = std::find_if(events.begin(), events.end(), [](const TrackerEvent& e) {
    const auto* log = std::get_if<ev::Log>(&e);
    return log && log->text.starts_with("Touchdown: ");
  });
  const auto first = std::find_if(events.begin(), events.end(), [](const TrackerEvent& e) {
    return std::holds_alternative<ev::Touchdowns>(e);
  });
  // Both iterators are from the same copy of the events, so the smaller one came first.
  EXPECT_LT(line, first);
}

// The site answers 404 for the flight: it lost it. Nothing more goes up, the pilot
// is told once, and the journal keeps the track but offers it no more for resuming.
TEST_F(TrackerTest, AFlightTheSiteNoLongerKnowsEndsAndKeepsItsTrack) {
  const SiteError gone{"No flight 42 on this site.", 404};
  struct Case {
    std::string_view name;
    std::function<void(TrackerRig&)> fly;
    // How many uploads and filings the site may see in all, the one answered with 404 included.
    std::size_t uploads;
    std::size_t filings;
  };
  const Case cases[] = {
      {"its points refused",
       [&](TrackerRig& t) {
         t.site_->script_upload(std::unexpected(gone));
         t.start_running({.upload_interval = 5ms, .progress_interval = 0ms});
         // More samples are queued than it takes to reach the first upload, so a tracker that went
         // on would upload again at once, every 5 ms.
         t.send(Flight().parked(2).taxi(60, 15));
       },
       1, 0},
      {"its report refused on arrival",
       [&](TrackerRig& t) {
         t.site_->script_finish(std::unexpected(gone));
         t.start_running();
         // Forty more parked seconds cover the waits of 1, 2, 4, 8 and 16 s that follow an
         // ordinary refusal, 31 s together, so a tracker that retried would show more than one
         // filing.
         t.send(whole_flight().hold(40));
       },
       0, 1},
      {"its report refused when the pilot files",
       [&](TrackerRig& t) {
         t.site_->script_finish(std::unexpected(gone));
         t.start_running();
         // All samples are handled before the command, so the refused report has a track that can
         // be compared with the journal.
         send_and_wait(t, Flight().parked(2).taxi(40, 15));
         t.commands_.send(TrackerCommand::FileReport);
       },
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    auto opened = Journal::open(folder.path() / "flights.db");
    ASSERT_TRUE(opened.has_value());
    TrackerRig t;
    t.journal_ = {opened->journal, "https://va.example/", 9};
    c.fly(t);
    t.expect_ended_last();

    const auto events = t.log_.events();
    ASSERT_GE(events.size(), 2u);
    // The loss is told in an event of its own, right before Ended, where Filed or Cancelled stands
    // in other flights.
    const auto* lost = std::get_if<ev::FlightLost>(&events[events.size() - 2]);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->flight_id, 42);
    EXPECT_EQ(
        lost->text,
        "Tracking stopped: the site no longer knows flight #42, so it can't be filed. Its track is kept "
        "in the flight journal.");
    EXPECT_EQ(EventLog::count_of<ev::FlightLost>(events), 1u);
    const auto logs = t.log_.logs();
    // The usual lines promise another try, which would be wrong for a flight the site has lost.
    EXPECT_FALSE(has_line_starting(logs, "Upload failed")) << testing::PrintToString(logs);
    EXPECT_FALSE(has_line_starting(logs, "Filing failed")) << testing::PrintToString(logs);

    const auto uploads = t.site_->upload_calls();
    const auto filings = t.site_->finish_calls();
    EXPECT_EQ(uploads.size(), c.uploads);
    EXPECT_EQ(filings.size(), c.filings);
    EXPECT_TRUE(t.site_->cancel_calls().empty());
    EXPECT_EQ(t.link_->stop_count(), 1);

    // Every point that was offered to the site is in the journal.
    std::size_t flown = 0;
    // Each call carried the points waiting at that moment, so the largest one is the least that
    // the journal must hold.
    for (const auto& u : uploads) flown = std::max(flown, u.positions.size());
    for (const auto& f : filings) flown = std::max(flown, f.report["points"].size());
    auto kept = opened->journal->load_flight(1);
    ASSERT_TRUE(kept.has_value()) << kept.error().message;
    // Closed as cancelled, although no cancel was sent to the site.
    EXPECT_EQ(kept->status, FlightStatus::Cancelled);
    EXPECT_GT(flown, 0u);
    EXPECT_GE(kept->points.size(), flown);
    auto unfinished = opened->journal->newest_unfinished("https://va.example/", 9);
    ASSERT_TRUE(unfinished.has_value());
    EXPECT_FALSE(unfinished->flight.has_value()) << "a lost flight can't be resumed";
  }
}

// A flight journaled by a tracker that stopped (here: quit) in the climb, to be
// carried on by another.
struct InterruptedFlight {
  // Declared before the journal, so it is destroyed after it and the folder goes once this struct
  // has let go of the file.
  TempFolder folder{"pelmora-journal-"};
  std::shared_ptr<Journal> journal;
  Flight flight;  // goes on from where the first tracker stopped
  // How many samples of flight have been handed out; rest() starts from here and moves it on.
  std::size_t samples_sent = 0;

  // Flies until the climb, then quits.
  void fly_first_part() {
    auto opened = Journal::open(folder.path() / "flights.db");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    journal = opened->journal;
    // Lives only in this function, so the first tracker is gone before a test resumes the flight.
    TrackerRig t;
    t.journal_ = target();
    t.start_running();
    flight.parked(2).taxi(40, 15).takeoff_roll().airborne(30, 1500);
    t.send(flight);
    samples_sent = flight.samples().size();
    // Every sample handled first (one progress each): a quit goes ahead of waiting samples.
    ASSERT_TRUE(t.log_.wait_until(
        [&](const auto& events) { return EventLog::count_of<ev::Progress>(events) >= samples_sent; }));
    t.commands_.send(TrackerCommand::Quit);
    t.expect_ended_last();
  }
  JournalTarget target() const { return {journal, "https://va.example/", 9}; }
  // Reads the flight back as a restarted program would find it: by the site's address and the
  // pilot. If there is none, the expectations fail and the test goes on with an empty flight.
  JournaledFlight unfinished() const {
    auto found = journal->newest_unfinished("https://va.example/", 9);
    EXPECT_TRUE(found.has_value());
    EXPECT_TRUE(found->flight.has_value());
    return found && found->flight ? *found->flight : JournaledFlight{};
  }
  // The samples made since the last call.
  Flight rest() {
    // Rebuilds the tail as a Flight of its own: each sample is added once and overwritten with the
    // one already made, so times and positions carry on from the first part.
    Flight f;
    for (std::size_t i = samples_sent; i < flight.samples().size(); ++i)
      f.once([&](FlightSample& s) { s = flight.samples()[i]; });
    samples_sent = flight.samples().size();
    return f;
  }
};

TEST_F(TrackerTest, ResumedFlightCarriesOnTheSameFlight) {
  InterruptedFlight first;
  // The helper's own ASSERTs leave only the helper; this stops the test if one of them failed.
  ASSERT_NO_FATAL_FAILURE(first.fly_first_part());
  const JournaledFlight kept = first.unfinished();
  ASSERT_TRUE(kept.state.block_off.has_value());
  // Counted before the resume, for the sums below: the points kept so far plus those in the report
  // must give the filed track.
  const std::size_t points_before = kept.points.size();

  journal_ = first.target();
  resume_running(kept);
  // Ten minutes later, where the aircraft was left.
  first.flight.gap(600).airborne(15, 0).airborne(15, -900).touchdown(-180);
  first.flight.taxi(10, 20).taxi(5, 0).with([](FlightSample& s) { s.parking_brake = true; }).hold(4);
  const Flight rest = first.rest();
  send(rest);
  expect_ended_last();

  // The site already knows the flight, so it goes on under its number 42 and isn't started a
  // second time.
  EXPECT_TRUE(site_->start_calls().empty());
  EXPECT_EQ(log_.all<ev::Started>().at(0).flight_id, 42);
  const auto logs = log_.logs();
  EXPECT_EQ(logs.at(0), "Resumed after 10 min.");
  // The gap in time must not be taken for a jump, since the aircraft comes back where it was.
  EXPECT_FALSE(has_line_starting(logs, "Aircraft jumped"));
  EXPECT_EQ(logs.back(), "Report filed: score 87, earned 1,235 Cr.");

  const auto calls = site_->finish_calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls[0];
  EXPECT_EQ(call.flight_id, 42);
  // The block-off time is the one from before the stop, cut to whole seconds for the report.
  EXPECT_EQ(call.report["block_off"], static_cast<std::int64_t>(*kept.state.block_off));
  EXPECT_FALSE(call.report["flags"]["slew_used"].get<bool>());
  // Nothing was uploaded before the stop. Those points go up before the flight
  // goes on (the site's answer says it still has the flight open); the report
  // carries the rest.
  const auto uploads = site_->upload_calls();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].positions.size(), points_before);
  EXPECT_EQ(uploads[0].positions.front().phase, "boarding");
  EXPECT_EQ(call.report["points"].back()["phase"], "arrived");

  // The same row, now filed, with the track carried on.
  auto filed = first.journal->load_flight(kept.local_id);
  ASSERT_TRUE(filed.has_value());
  EXPECT_EQ(filed->status, FlightStatus::Filed);
  EXPECT_GT(filed->points.size(), points_before);
  // The catch-up upload and the report split the track between them, with no point twice and none
  // left out.
  EXPECT_EQ(filed->points.size(), points_before + call.report["points"].size());
  EXPECT_EQ(filed->state.counters.slew_used, false);
  EXPECT_TRUE(first.journal->unfinished_flights("https://va.example/", 9)->empty());

  // One log from both trackers, in order, and the ten minutes away as a downtime
  // from the last journaled sample to the first one back.
  std::vector<std::string> kept_log;
  for (const auto& line : filed->log) kept_log.push_back(line.text);
  // Gives the position of a line in the journaled log, so that two lines can be compared for
  // order.
  const auto at = [&](std::string_view text) { return std::find(kept_log.begin(), kept_log.end(), text); };
  EXPECT_EQ(kept_log.front(), "Flight #42 started: EDDF to EGLL.");
  EXPECT_LT(at("Phase: climb"), at("Resumed after 10 min.")) << testing::PrintToString(kept_log);
  EXPECT_EQ(kept_log.back(), "Report filed: score 87, earned 1,235 Cr.");
  EXPECT_EQ(filed->downtimes,
            (std::vector<Downtime>{{.from = kept.state.last_sample->t, .to = rest.samples().front().t}}));
}

// The first sample after a resume must be no farther from where the journaled track
// ends than the time away allows: the state is saved less often than the points, so
// the track's end is what counts.
TEST_F(TrackerTest, ResumeAwayFromTheTrackCountsAsSlew) {
  struct Case {
    std::string_view name;
    // Track points written after the state's last save, each 0.25° further north.
    int points_past_the_state;
    // Where the first sample is, from the last journaled point, in degrees north.
    double offset_deg;
    std::optional<std::string> slew_line;
  };
  // A degree of latitude is 60 nm, so the offset of 1.0 gives a jump of 60 nm and -0.75 one of 45
  // nm. With two minutes away that would take 1800 and 1350 knots.
  const Case cases[] = {
      {"at the end of the track", 0, 0.0, std::nullopt},
      {"an hour's flight away", 0, 1.0, "Aircraft jumped 60.0 nm: counted as slew."},
      {"at the end of a track that outran the state", 3, 0.0, std::nullopt},
      {"where the state last saw it, behind the track", 3, -0.75,
       "Aircraft jumped 45.0 nm: counted as slew."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptedFlight first;
    ASSERT_NO_FATAL_FAILURE(first.fly_first_part());
    JournaledFlight kept = first.unfinished();
    ASSERT_TRUE(kept.state.last_sample.has_value());
    // A reference into kept, which is read again below. The extra batch leaves the saved state as
    // it was, so this goes on showing the same sample.
    const FlightSample& seen = *kept.state.last_sample;
    std::vector<Position> extra;
    // Copied from the last journaled point, so phase and the other fields fit the track; only time
    // and place are changed.
    Position p = kept.points.back().position;
    p.lon = seen.lon;
    for (int i = 1; i <= c.points_past_the_state; ++i) {
      p.t = static_cast<std::int64_t>(seen.t) + i;
      p.lat = seen.lat + 0.25 * i;
      extra.push_back(p);
    }
    if (!extra.empty()) {
      // The points go on at the next free number, which is the count already there. Passing no
      // state leaves the saved one behind, so the track is now ahead of it: three steps of 0.25°
      // put its end 0.75° further north.
      const JournalBatch batch{.flight = kept.local_id,
                               .first_seq = static_cast<std::int64_t>(kept.points.size()),
                               .points = extra,
                               .sent_count = std::nullopt,
                               .state = nullptr};
      ASSERT_TRUE(first.journal->write(batch).has_value());
      kept = first.unfinished();
    }
    // Where the aircraft should reappear: the last extra point if there are any, else the state's
    // last sample.
    const double end_lat = extra.empty() ? seen.lat : extra.back().lat;
    const double end_lon = seen.lon;

    TrackerRig t;
    t.journal_ = first.target();
    t.resume_running(kept);
    // Two minutes away, then the aircraft is set down at the offset from the track's end. The
    // second that follows gives the tracker samples that move on normally from there.
    first.flight.gap(120).with([&](FlightSample& s) {
      s.lat = end_lat + c.offset_deg;
      s.lon = end_lon;
    });
    first.flight.airborne(1, 1500);
    t.send(first.rest());
    // The jump is judged on the first of these samples; waiting for four keeps the quit from
    // overtaking it.
    ASSERT_TRUE(
        t.log_.wait_until([](const auto& events) { return EventLog::count_of<ev::Progress>(events) >= 4; }));
    t.commands_.send(TrackerCommand::Quit);
    t.expect_ended_last();

    const auto logs = t.log_.logs();
    EXPECT_EQ(logs.at(0), "Resumed after 2 min.");
    if (c.slew_line) {
      EXPECT_NE(std::find(logs.begin(), logs.end(), *c.slew_line), logs.end())
          << testing::PrintToString(logs);
    } else {
      EXPECT_FALSE(has_line_starting(logs, "Aircraft jumped")) << testing::PrintToString(logs);
    }
    auto after = first.journal->load_flight(kept.local_id);
    ASSERT_TRUE(after.has_value());
    // The flag has to be in the saved state as well as in the log, so that it reaches the report
    // if the flight is resumed again.
    EXPECT_EQ(after->state.counters.slew_used, c.slew_line.has_value());
  }
}

// Before a resumed flight is followed again, the points the site doesn't have go
// up, and the site's answer says whether it still has the flight open. Closed
// there (409), it was filed as a rule, by a run whose journal couldn't be written:
// the journal files it too and the logbook keeps it, with no verdict. Gone (410)
// or unknown (404), it is closed without a report.
TEST_F(TrackerTest, AResumedFlightTheSiteHasClosedIsNotFlownAgain) {
  struct Case {
    std::string_view name;
    SiteError answer;
    bool flown_on;
    std::optional<std::string> line;
    FlightStatus status;
  };
  // In the first line {points} stands for the number of journaled points, which isn't known until
  // the first part has been flown; it is filled in before the comparison. The error with status 0
  // is a site that gave no answer, which is no reason to drop the flight.
  const Case cases[] = {
      {"filed there",
       {"Flight #42 is already filed.", 409},
       false,
       "Flight #42 isn't open on the site any more, so it isn't flown again: Flight #42 is already filed. It "
       "goes into the logbook as filed, with the {points} track points the flight journal kept and without "
       "the site's verdict.",
       FlightStatus::Filed},
      {"gone there",
       {"Flight #42 is gone.", 410},
       false,
       "Flight #42 isn't open on the site any more, so it isn't flown again: Flight #42 is gone. Its track "
       "is "
       "kept in the flight journal.",
       FlightStatus::Cancelled},
      {"unknown there",
       {"No flight 42 on this site.", 404},
       false,
       "Tracking stopped: the site no longer knows flight #42, so it can't be filed. Its track is kept in "
       "the "
       "flight journal.",
       FlightStatus::Cancelled},
      {"not answering", {"The site took too long to answer.", 0}, true, std::nullopt, FlightStatus::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptedFlight first;
    ASSERT_NO_FATAL_FAILURE(first.fly_first_part());
    const JournaledFlight kept = first.unfinished();
    // The site is asked by uploading these points, so the cases need at least one that it doesn't
    // have yet.
    ASSERT_FALSE(kept.state.pending_positions.empty());
    TrackerRig t;
    t.journal_ = first.target();
    t.site_->script_upload(std::unexpected(c.answer));
    t.site_->script_airport(std::optional<AirportInfo>(frankfurt));
    // Uses resume() and not resume_running(), which would fail in the cases where the link must
    // not start.
    t.resume(kept);
    // Only this case reaches the link, and it has to be ended from outside; the others end by
    // themselves.
    if (c.flown_on) {
      ASSERT_TRUE(t.wait_until([&] { return t.link_->started(); }));
      t.commands_.send(TrackerCommand::Quit);
    }
    t.expect_ended_last();
    EXPECT_EQ(t.link_->started(), c.flown_on);
    ASSERT_FALSE(t.site_->upload_calls().empty());
    // The first upload carries all the waiting points, not just a part of them.
    EXPECT_EQ(t.site_->upload_calls()[0].positions.size(), kept.state.pending_positions.size());
    EXPECT_TRUE(t.site_->finish_calls().empty());
    const auto lost = t.log_.all<ev::FlightLost>();
    auto after = first.journal->load_flight(kept.local_id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->status, c.status);
    // Closing the flight neither adds to the journaled track nor takes from it.
    EXPECT_EQ(after->points.size(), kept.points.size());
    auto logbook = first.journal->logbook_flight(kept.local_id);
    ASSERT_TRUE(logbook.has_value());
    // Of the four cases only the 409 one makes a logbook entry.
    EXPECT_EQ(logbook->has_value(), c.status == FlightStatus::Filed);
    if (*logbook) {
      EXPECT_FALSE((*logbook)->entry.verdict_kept);
      EXPECT_EQ((*logbook)->entry.flight_id, 42);
      EXPECT_EQ((*logbook)->track.size(), kept.points.size());
    }
    if (c.line) {
      std::string line = *c.line;
      // The 8 is the length of {points}, braces included.
      if (const auto at = line.find("{points}"); at != std::string::npos)
        line.replace(at, 8, std::to_string(kept.points.size()));
      ASSERT_EQ(lost.size(), 1u);
      EXPECT_EQ(lost[0].text, line);
    } else {
      EXPECT_TRUE(lost.empty());
      EXPECT_TRUE(has_line_starting(t.log_.logs(), "Upload failed, will retry: "));
    }
    // The flight may stay on the unfinished list only if it was flown on.
    EXPECT_TRUE(first.journal->unfinished_flights("https://va.example/", 9)->empty() || c.flown_on);
  }
}

TEST_F(TrackerTest, ResumedArrivedFlightIsFiledAtOnce) {
  TempFolder folder("pelmora-journal-");
  auto opened = Journal::open(folder.path() / "flights.db");
  ASSERT_TRUE(opened.has_value());
  const JournalTarget target{opened->journal, "https://va.example/", 9};
  {
    // The site refuses the report until the tracker stops.
    TrackerRig t;
    // The tracker tries again after a refusal, so there are enough of these that no later try gets
    // through before the quit.
    for (int i = 0; i < 1000; ++i) t.site_->script_finish(std::unexpected(SiteError{"HTTP 503", 503}));
    t.journal_ = target;
    t.start_running();
    t.send(whole_flight());
    // The refused filing shows that the arrival has been handled; a quit sent earlier could leave
    // the flight in an earlier phase.
    ASSERT_TRUE(t.log_.wait_for<ev::Filed>());
    t.commands_.send(TrackerCommand::Quit);
    t.expect_ended_last();
  }
  auto found = opened->journal->newest_unfinished("https://va.example/", 9);
  ASSERT_TRUE(found.has_value() && found->flight.has_value());
  ASSERT_EQ(found->flight->status, FlightStatus::Arrived);
  // Kept to check that the second tracker reports the block-off time saved by the first.
  const auto block_off = *found->flight->state.block_off;

  journal_ = target;
  // No samples are sent to this tracker: the report is made from the journaled state alone.
  // resume_running() would wait here for a link that isn't started.
  resume(*found->flight);
  expect_ended_last();
  EXPECT_FALSE(link_->started()) << "an arrived flight waits for no sample";
  const auto filed = log_.all<ev::Filed>();
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_TRUE(filed[0].result.has_value());
  EXPECT_EQ(log_.logs().back(), "Report filed: score 87, earned 1,235 Cr.");
  ASSERT_EQ(site_->finish_calls().size(), 1u);
  EXPECT_EQ(site_->finish_calls()[0].flight_id, 42);
  EXPECT_EQ(site_->finish_calls()[0].report["block_off"], static_cast<std::int64_t>(block_off));
  EXPECT_TRUE(site_->start_calls().empty());
  auto kept = opened->journal->load_flight(found->flight->local_id);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->status, FlightStatus::Filed);
  auto entries = opened->journal->logbook_entries();
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  // The logbook entry is the resumed row itself, not a second one.
  EXPECT_EQ((*entries)[0].local_id, found->flight->local_id);
}

TEST_F(TrackerTest, StartFailedNeverStartsTheLink) {
  site_->script_start(std::unexpected(SiteError{"Invalid API key.", 401}));
  // Not start_running(), which would wait for a link that never starts here.
  start();
  expect_ended_last();
  const auto events = log_.events();
  // Just the failure and then Ended: no log line and no Started.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<ev::StartFailed>(events[0]).error, (SiteError{"Invalid API key.", 401}));
  EXPECT_FALSE(link_->started());
  EXPECT_TRUE(site_->airport_calls().empty());
}

// A new flight whose row can't be made under its claim isn't flown: the link never
// starts, no row is left behind, and the flight goes from the site so it can be
// started again.
TEST_F(TrackerTest, ANewFlightThatCantBeClaimedIsNotFlown) {
  struct Case {
    std::string_view name;
    // What the site answers when the tracker takes the new flight back.
    SiteResult<NoRecord> cancel;
    std::string_view then;
  };
  const Case cases[] = {
      {"cancelled on the site", NoRecord{}, " It was cancelled on the site; start it again."},
      {"the site refusing the cancel", std::unexpected(SiteError{"The site took too long to answer.", 0}),
       " It couldn't be cancelled on the site either: The site took too long to answer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    const auto file = folder.path() / "flights.db";
    auto opened = Journal::open(file);
    ASSERT_TRUE(opened.has_value());
    // A directory now has the name of row 1's lock file, so that file can't be opened and the
    // claim fails although the journal itself works.
    std::filesystem::create_directory(file.string() + ".lock-1");
    TrackerRig t;
    t.journal_ = {opened->journal, "https://va.example/", 9};
    t.site_->script_cancel(c.cancel);
    t.start();
    t.expect_ended_last();
    const auto failed = t.log_.all<ev::StartFailed>();
    ASSERT_EQ(failed.size(), 1u);
    // The text in the brackets comes from the system and differs between platforms, so only the
    // beginning and, below, the end are compared.
    EXPECT_TRUE(failed[0].error.message.starts_with(
        "Flight #42 couldn't be claimed in the flight journal: its lock file can't be used ("))
        << failed[0].error.message;
    EXPECT_TRUE(failed[0].error.message.ends_with(c.then)) << failed[0].error.message;
    EXPECT_TRUE(t.log_.all<ev::Started>().empty());
    EXPECT_FALSE(t.link_->started());
    // The site had already given out number 42 by the time the claim failed, which is why it has
    // to be cancelled there.
    EXPECT_EQ(t.site_->cancel_calls(), std::vector<std::int32_t>{42});
    EXPECT_TRUE(opened->journal->unfinished_flights("https://va.example/", 9)->empty());
  }
}

TEST_F(TrackerTest, DepartureWarningOnceWhileAwayFromFollowsTheAircraft) {
  start_running();
  Flight f;
  // Half a degree of latitude is 30 nm. with() changes the position for good, so the next line has
  // to subtract the same amount to bring the aircraft back, and each half second of parking gives
  // two samples.
  f.with([](FlightSample& s) { s.lat += 0.5; }).parked(0.5);  // 30 nm north
  f.with([](FlightSample& s) { s.lat -= 0.5; }).parked(0.5);
  f.with([](FlightSample& s) { s.lat += 0.5; }).parked(0.5);
  send(f);
  ASSERT_TRUE(log_.wait_for<ev::Progress>(6));

  const auto warnings = log_.all<ev::DepartureWarning>();
  // The aircraft is away, back and away again, but the warning comes for the first time only.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0].text,
      "You're 30 nm from EDDF. Move the aircraft there before takeoff, or the flight won't be approved.");
  EXPECT_EQ(log_.logs().back(), warnings[0].text);
  // Unlike the warning, away_from follows every sample: two away, two at the airport, two away.
  std::vector<bool> away;
  for (const auto& p : log_.all<ev::Progress>()) away.push_back(p.progress.away_from.has_value());
  EXPECT_EQ(away, (std::vector<bool>{true, true, false, false, true, true}));
}

TEST_F(TrackerTest, ProgressIsThrottledButTheFilingSampleAlwaysShowsIt) {
  // An hour between progress events is longer than the test, so any beyond the first must have a
  // reason of its own to be shown.
  start_running({.upload_interval = 1h, .progress_interval = 1h});
  send(whole_flight());
  expect_ended_last();
  const auto progress = log_.all<ev::Progress>();
  // The first sample shows because nothing came before it, the last because it sets off the
  // filing; the samples in between are held back.
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].progress.phase, Phase::Boarding);
  EXPECT_EQ(progress[1].progress.phase, Phase::Arrived);
  ASSERT_TRUE(progress[1].progress.landing.has_value());
  EXPECT_EQ(progress[1].progress.landing->fpm, -180);
}

// The start call uses the key the link has at that moment, the report the one it had when the last
// sample came.
TEST_F(TrackerTest, SimKeyFollowsTheLinkOnEverySample) {
  link_->set_key("auto");
  start_running();
  link_->set_key("msfs");
  link_->send_sample(Flight().parked(0.25).samples()[0]);
  // The new key is taken over with the sample, so the filing has to wait until that has been
  // handled.
  ASSERT_TRUE(log_.wait_for<ev::Progress>());
  commands_.send(TrackerCommand::FileReport);
  expect_ended_last();
  EXPECT_EQ(site_->start_calls().at(0).sim_key, "auto");
  EXPECT_EQ(site_->finish_calls().at(0).report["sim"], "msfs");
}

TEST_F(TrackerTest, DepartureLookupTextsReachTheLog) {
  // Uses start() below, because start_running() would script an airport answer of its own.
  site_->script_airport(std::unexpected(SiteError{"HTTP 500 Internal Server Error", 500}));
  start();
  // The failed lookup doesn't stop the flight: the link is started all the same.
  ASSERT_TRUE(wait_until([&] { return link_->started(); }));
  commands_.send(TrackerCommand::Quit);
  expect_ended_last();
  EXPECT_EQ(log_.logs().back(), "Couldn't look up the departure airport: HTTP 500 Internal Server Error");
}

}  // namespace
}  // namespace pelmora
