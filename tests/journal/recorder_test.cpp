// What the recorder has committed while a flight goes on, as another connection
// (a program started after a crash) reads it.
#include "journal/flight_recorder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "journal/flight_claim.hpp"
#include "journal_flight.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace test_support;

// The promise: a crash loses at most the last 5 s of samples.
constexpr double at_most_lost_s = 5.0;

JournaledFlight read_back(const std::filesystem::path& file) {
  auto opened = Journal::open(file);
  EXPECT_TRUE(opened.has_value());
  auto found = opened->journal->newest_unfinished(journal_site, journal_pilot_id);
  EXPECT_TRUE(found.has_value() && found->flight);
  return found->flight.value_or(JournaledFlight{});
}

TEST(FlightRecorder, WhatACrashWouldLeaveIsNeverMoreThanSecondsBehind) {
  TempFolder folder("pelmora-journal-");
  const auto file = folder.path() / "flights.db";
  auto opened = Journal::open(file);
  ASSERT_TRUE(opened.has_value());
  FlightSession session = opened_session();
  FlightRecorder recorder({opened->journal, journal_site, journal_pilot_id});
  recorder.opened(session.state());

  std::vector<Position> made;
  const Flight flight = journal_flight(120);
  for (std::size_t i = 0; i < flight.samples().size(); ++i) {
    const FlightSample& s = flight.samples()[i];
    const Phase before = session.phase();
    const std::size_t sent_before = made.size() - session.state().pending_positions.size();
    fly_sample(session, recorder, s, i, &made);
    const std::size_t sent = made.size() - session.state().pending_positions.size();
    // Looking after every sample would take minutes; these moments are the ones
    // that matter, plus a steady sprinkle in between.
    const bool phase_changed = session.phase() != before;
    if (!phase_changed && sent == sent_before && i % 97 != 0) continue;
    SCOPED_TRACE("sample " + std::to_string(i));

    const JournaledFlight kept = read_back(file);
    ASSERT_TRUE(kept.state.last_sample);
    EXPECT_GE(kept.state.last_sample->t, s.t - 10.0) << "the state is at most 10 s old";
    if (phase_changed) {
      EXPECT_EQ(kept.state.phase, session.phase()) << "a phase change is kept at once";
    }
    std::size_t kept_sent = 0;
    for (std::size_t p = 0; p < made.size(); ++p) {
      if (static_cast<double>(made[p].t) > s.t - at_most_lost_s) break;
      ASSERT_LT(p, kept.points.size()) << "a point older than 5 s is missing";
      EXPECT_EQ(kept.points[p].position, made[p]);
    }
    for (const auto& p : kept.points) kept_sent += p.sent ? 1 : 0;
    EXPECT_EQ(kept_sent, sent) << "the site's points are marked at once";
  }
}

std::vector<std::string> texts_of(const std::vector<JournaledLogLine>& log) {
  std::vector<std::string> texts;
  for (const auto& line : log)
    texts.push_back(line.repeats > 1 ? line.text + " ×" + std::to_string(line.repeats) : line.text);
  return texts;
}

// Lines wait for the next sample's batch (never a write of their own), a repeat
// counts on its line even once committed, and only the newest lines are kept.
TEST(FlightRecorder, TheLogGoesWithTheBatchesAndKeepsTheNewestLines) {
  TempFolder folder("pelmora-journal-");
  const auto file = folder.path() / "flights.db";
  auto opened = Journal::open(file);
  ASSERT_TRUE(opened.has_value());
  FlightSession session = opened_session();
  FlightRecorder recorder({opened->journal, journal_site, journal_pilot_id}, {.log_lines_kept = 4});
  recorder.opened(session.state());
  const Flight flight = journal_flight(60);
  std::size_t next = 0;
  const auto sample = [&] {
    fly_sample(session, recorder, flight.samples().at(next), next);
    ++next;
  };
  sample();

  struct Step {
    std::string_view name;
    std::vector<std::string> said;
    std::vector<std::string> before_the_sample;
    std::vector<std::string> after_it;
  };
  const Step steps[] = {
      {"one line", {"Upload failed, will retry: Down."}, {}, {"Upload failed, will retry: Down."}},
      {"the same twice more, the line already written",
       {"Upload failed, will retry: Down.", "Upload failed, will retry: Down."},
       {"Upload failed, will retry: Down."},
       {"Upload failed, will retry: Down. ×3"}},
      {"more than are kept",
       {"a", "b", "c", "d"},
       {"Upload failed, will retry: Down. ×3"},
       {"a", "b", "c", "d"}},
      {"a repeat of the last kept", {"d"}, {"a", "b", "c", "d"}, {"a", "b", "c", "d ×2"}},
  };
  double wall = 1'765'000'000.0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const auto& text : step.said) recorder.log(text, ++wall);
    EXPECT_EQ(texts_of(read_back(file).log), step.before_the_sample);
    sample();
    const JournaledFlight kept = read_back(file);
    EXPECT_EQ(texts_of(kept.log), step.after_it);
    ASSERT_FALSE(kept.log.empty());
    EXPECT_EQ(kept.log.back().t, wall) << "a repeat carries the time it was last said";
  }
}

// Carried on by another recorder, as after a crash: the lines are numbered on after
// the kept ones, and the first sample records how long the flight went unwatched.
TEST(FlightRecorder, AResumedFlightNumbersOnAndRecordsItsDowntime) {
  TempFolder folder("pelmora-journal-");
  const auto file = folder.path() / "flights.db";
  auto opened = Journal::open(file);
  ASSERT_TRUE(opened.has_value());
  FlightSession session = opened_session();
  const Flight flight = journal_flight(60);
  std::size_t i = 0;
  {
    FlightRecorder first({opened->journal, journal_site, journal_pilot_id});
    first.opened(session.state());
    for (; i < 200; ++i) {
      if (i == 10) first.log("Phase: taxi", 1'765'000'010.0);
      fly_sample(session, first, flight.samples()[i], i);
    }
    first.flush(session.state());
  }
  const JournaledFlight kept = read_back(file);
  ASSERT_EQ(texts_of(kept.log), std::vector<std::string>{"Phase: taxi"});
  const double last_seen = flight.samples()[i - 1].t;

  FlightRecorder second({opened->journal, journal_site, journal_pilot_id});
  second.resumed(kept.local_id, {.points = static_cast<std::int64_t>(kept.points.size()),
                                 .sent = 0,
                                 .log_lines = kept.log.back().seq + 1,
                                 .last_sample_t = last_seen});
  second.log("Resumed after 5 min.", 1'765'000'400.0);
  FlightSample back = flight.samples()[i];
  back.t = last_seen + 300.0;
  fly_sample(session, second, back, i);
  const JournaledFlight resumed = read_back(file);
  EXPECT_EQ(texts_of(resumed.log), (std::vector<std::string>{"Phase: taxi", "Resumed after 5 min."}));
  EXPECT_EQ(resumed.downtimes, (std::vector<Downtime>{{.from = last_seen, .to = back.t}}));
  EXPECT_GT(resumed.points.size(), kept.points.size());
}

// A new flight's row and its claim come together: a second program looking while
// the row is being made (here, from inside the claim, as a lock delayed as long as
// one likes) finds nothing to resume, and once it finds the row the claim is taken.
TEST(FlightRecorder, ANewFlightsRowIsSeenOnlyWithItsClaimHeld) {
  TempFolder folder("pelmora-journal-");
  const auto file = folder.path() / "flights.db";
  auto starting = Journal::open(file);
  auto resuming = Journal::open(file);
  ASSERT_TRUE(starting.has_value() && resuming.has_value());
  const SessionState state = opened_session().state();
  bool looked = false;
  auto id = starting->journal->add_flight(journal_site, journal_pilot_id, state, [&](std::int64_t row) {
    auto found = resuming->journal->newest_unfinished(journal_site, journal_pilot_id);
    EXPECT_TRUE(found.has_value() && !found->flight) << "the row is seen before its claim is taken";
    looked = true;
    return claim_flight(*starting->journal, row) ? Journal::Claimed::Yes : Journal::Claimed::No;
  });
  ASSERT_TRUE(id.has_value()) << id.error().message;
  EXPECT_TRUE(looked);
  auto found = resuming->journal->newest_unfinished(journal_site, journal_pilot_id);
  ASSERT_TRUE(found.has_value() && found->flight);
  EXPECT_EQ(found->flight->local_id, *id);
}

// The recorder claims the row it makes. A number another program holds a claim on
// (a flight of a journal moved aside since) is passed over; a lock file that can't
// be used at all leaves no row, and the flight's claim is said to be refused.
TEST(FlightRecorder, ANewFlightIsClaimedBeforeItsRowIsCommitted) {
  struct Case {
    std::string_view name;
    std::function<std::optional<FileLock>(const std::filesystem::path& journal)> before;
    std::optional<std::int64_t> row;
  };
  const auto lock_of = [](const std::filesystem::path& journal, int n) {
    return std::filesystem::path(journal.string() + ".lock-" + std::to_string(n));
  };
  const Case cases[] = {
      {"a free number", [](auto&) { return std::nullopt; }, 1},
      {"its number's lock held by another program",
       [&](auto& journal) {
         auto held = FileLock::take(lock_of(journal, 1));
         return held ? std::optional<FileLock>(std::move(*held)) : std::nullopt;
       },
       2},
      {"its lock file a folder",
       [&](auto& journal) {
         std::filesystem::create_directory(lock_of(journal, 1));
         return std::nullopt;
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    const auto file = folder.path() / "flights.db";
    auto opened = Journal::open(file);
    ASSERT_TRUE(opened.has_value());
    const auto held = c.before(file);
    FlightSession session = opened_session();
    FlightRecorder recorder({opened->journal, journal_site, journal_pilot_id});
    recorder.opened(session.state());
    const Flight flight = journal_flight(10);
    for (std::size_t i = 0; i < 50; ++i) fly_sample(session, recorder, flight.samples()[i], i);
    recorder.flush(session.state());

    EXPECT_EQ(recorder.local_id(), c.row);
    EXPECT_EQ(recorder.claim_refused().has_value(), !c.row);
    auto unfinished = opened->journal->unfinished_flights(journal_site, journal_pilot_id);
    ASSERT_TRUE(unfinished.has_value());
    ASSERT_EQ(unfinished->size(), c.row ? 1u : 0u);
    if (c.row) {
      EXPECT_EQ((*unfinished)[0].local_id, *c.row);
      const auto second = claim_flight(*opened->journal, *c.row);
      ASSERT_FALSE(second.has_value()) << "the row's claim isn't held";
      EXPECT_FALSE(second.error().problem);
    } else {
      EXPECT_TRUE(recorder.claim_refused()->problem);
      // Said by the tracker, which doesn't fly the flight.
      EXPECT_FALSE(recorder.take_problem());
    }
  }
}

TEST(FlightRecorder, WithoutAJournalNothingHappens) {
  FlightSession session = opened_session();
  FlightRecorder recorder;
  recorder.opened(session.state());
  const Flight flight = journal_flight(10);
  for (std::size_t i = 0; i < flight.samples().size(); ++i)
    fly_sample(session, recorder, flight.samples()[i], i);
  recorder.flush(session.state());
  EXPECT_FALSE(recorder.local_id());
  EXPECT_FALSE(recorder.take_problem());
}

}  // namespace
}  // namespace pelmora
