// What the recorder has committed while a flight goes on, as another connection
// (a program started after a crash) reads it.
#include "journal/flight_recorder.hpp"

#include <gtest/gtest.h>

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
