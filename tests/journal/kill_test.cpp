// A journaled flight killed with SIGKILL in the middle of the cruise: every point
// made more than 5 s of sample time before the kill is in the journal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "journal/journal.hpp"
#include "journal_flight.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using namespace test_support;

constexpr double cruise_s = 3600.0;
// Killed 20 minutes into the flight: climbing is over, cruising goes on.
constexpr double kill_after_s = 1200.0;

std::optional<double> last_time(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    double t = 0.0;
    if (std::sscanf(it->c_str(), "t %lf", &t) == 1) return t;
  }
  return std::nullopt;
}

TEST(JournalKill, EveryPointOlderThanFiveSecondsSurvives) {
  TempFolder folder("pelmora-journal-");
  const auto file = folder.path() / "flights.db";
  // 200 µs a sample: the cruise lasts seconds of real time, so the kill lands in it.
  ChildProcess child(std::string(PELMORA_BIN_DIR) + "/journal_flight_child",
                     {file.string(), "200", std::to_string(cruise_s)});
  ASSERT_TRUE(child.started());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::optional<double> seen;
  while (!(seen = last_time(child.out_lines())) || *seen < flight_start_t + kill_after_s) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the flight didn't get going";
    std::this_thread::sleep_for(5ms);
  }
  child.signal(SIGKILL);
  ASSERT_EQ(child.wait_exit(10s), 128 + SIGKILL);
  // The child got at least this far; anything it did after only adds points.
  const double reached = *last_time(child.out_lines());
  ASSERT_LT(reached, flight_start_t + kill_after_s + cruise_s / 2) << "the kill came after the cruise";

  // The points that flight made, flown again without a journal.
  FlightSession session = opened_session();
  FlightRecorder none;
  std::vector<Position> made;
  const Flight flight = journal_flight(cruise_s);
  for (std::size_t i = 0; i < flight.samples().size() && flight.samples()[i].t <= reached; ++i)
    fly_sample(session, none, flight.samples()[i], i, &made);

  auto opened = Journal::open(file);
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_FALSE(opened->notice) << "a kill never damages the file";
  auto found = opened->journal->newest_unfinished(journal_site, journal_pilot_id);
  ASSERT_TRUE(found.has_value() && found->flight);
  const auto& kept = found->flight->points;
  std::size_t older = 0;
  for (const Position& p : made) {
    if (static_cast<double>(p.t) > reached - 5.0) break;
    ASSERT_LT(older, kept.size()) << "point " << older << " at t=" << p.t << " is lost";
    EXPECT_EQ(kept[older].position, p);
    ++older;
  }
  EXPECT_GT(older, 100u);
  EXPECT_EQ(found->flight->state.phase, Phase::Cruise);
}

}  // namespace
}  // namespace pelmora
