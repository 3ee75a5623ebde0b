// A session put back from its state carries on exactly as the one it was taken
// from: the same lines, the same uploads, the same report, the same end state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/flight_session.hpp"
#include "support/fake_site_api.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::FakeSiteApi;
using test_support::Flight;

// Uploads go out every 30 s of samples, as the tracker sends them.
constexpr std::size_t upload_every = 120;

std::vector<FlightSample> whole_flight() {
  Flight flight;
  flight.parked(2)
      .taxi(60, 15)
      .takeoff_roll()
      .airborne(120, 1500)
      .airborne(120, 0)
      .airborne(120, -1000)
      .touchdown(-180, 1.3, -40)
      .taxi(20, 60)
      .taxi(30, 15)
      .parked(6);
  return flight.samples();
}

// The airline: the third to fifth uploads fail (an outage), and so does the first
// filing.
std::shared_ptr<FakeSiteApi> airline() {
  auto site = std::make_shared<FakeSiteApi>();
  for (bool ok : {true, true, false, false, false}) {
    site->script_upload(ok ? SiteResult<NoRecord>(NoRecord{})
                           : SiteResult<NoRecord>(std::unexpected(SiteError{"The site is busy.", 503})));
  }
  site->script_finish(std::unexpected(SiteError{"The site is busy.", 503}));
  return site;
}

struct Outputs {
  std::vector<std::string> lines;
  std::vector<Phase> phase_after;  // the phase after each sample
};

// One sample the way the tracker handles it.
void step(FlightSession& session, const FlightSample& sample, std::size_t index, Outputs& run) {
  session.update(sample);
  session.queue_new_positions();
  if ((index + 1) % upload_every == 0 && !session.state().pending_positions.empty()) {
    const auto batch = session.state().pending_positions;
    if (session.site()->upload_positions(*session.state().flight_id, batch))
      session.positions_sent(batch.size());
  }
  if (session.phase() == Phase::Arrived && !session.state().finish_result) session.finish();
  for (std::string& line : session.take_log_lines()) run.lines.push_back(std::move(line));
  run.phase_after.push_back(session.phase());
}

FlightSession opened_session(std::shared_ptr<FakeSiteApi> site) {
  FlightPlan plan;
  plan.FlightNumber = "PLM7";
  plan.Departure = "EDDF";
  plan.Arrival = "EDDM";
  FlightSession session(plan, std::move(site));
  session.opened(42);
  session.set_sim_key("xplane");
  return session;
}

struct Cut {
  std::string name;
  std::size_t after;  // samples fed before the state is taken out
};

// Where a journal may have to put a flight back: after every phase change (arrival
// comes with the failed filing), in the flare, inside the touchdown's load window,
// during the outage.
std::vector<Cut> cut_points(const Outputs& reference, const FakeSiteApi& site) {
  std::vector<Cut> cuts{{"before the first sample", 0}};
  const auto& phases = reference.phase_after;
  std::size_t touchdown = 0;
  std::size_t arrival = 0;
  for (std::size_t i = 1; i < phases.size(); ++i) {
    if (phases[i] == phases[i - 1]) continue;
    std::string name = "after the change to " + std::string(phase_name(phases[i]));
    if (phases[i] == Phase::Arrived) name += " and the failed filing";
    cuts.push_back({name, i + 1});
    if (phases[i] == Phase::Landed && touchdown == 0) touchdown = i;
    if (phases[i] == Phase::Arrived) arrival = i;
  }
  cuts.push_back({"in the flare, a sample before the wheels touch", touchdown});
  cuts.push_back({"inside the load window", touchdown + 3});
  cuts.push_back({"during the upload outage", 3 * upload_every + 1});
  cuts.push_back({"after the last sample", phases.size()});
  EXPECT_NE(touchdown, 0u);
  EXPECT_NE(arrival, 0u);
  EXPECT_EQ(site.finish_calls().size(), 2u);  // the failed filing and the one that went through
  return cuts;
}

TEST(RestoredSession, CarriesOnExactlyAsTheOriginal) {
  const auto samples = whole_flight();
  auto reference_site = airline();
  FlightSession reference = opened_session(reference_site);
  Outputs expected;
  for (std::size_t i = 0; i < samples.size(); ++i) step(reference, samples[i], i, expected);
  ASSERT_TRUE(reference.state().finish_result);

  for (const Cut& cut : cut_points(expected, *reference_site)) {
    SCOPED_TRACE(cut.name + " (sample " + std::to_string(cut.after) + ")");
    auto site = airline();
    Outputs run;
    SessionState saved;
    {
      FlightSession before = opened_session(site);
      for (std::size_t i = 0; i < cut.after; ++i) step(before, samples[i], i, run);
      saved = before.state();
    }
    FlightSession after(saved, site);
    for (std::size_t i = cut.after; i < samples.size(); ++i) step(after, samples[i], i, run);

    EXPECT_EQ(run.lines, expected.lines);
    EXPECT_TRUE(after.state() == reference.state());
    const auto uploads = site->upload_calls();
    const auto expected_uploads = reference_site->upload_calls();
    ASSERT_EQ(uploads.size(), expected_uploads.size());
    for (std::size_t u = 0; u < uploads.size(); ++u)
      EXPECT_EQ(uploads[u].positions, expected_uploads[u].positions);
    const auto filings = site->finish_calls();
    const auto expected_filings = reference_site->finish_calls();
    ASSERT_EQ(filings.size(), expected_filings.size());
    for (std::size_t f = 0; f < filings.size(); ++f) EXPECT_EQ(filings[f].report, expected_filings[f].report);
  }
}

TEST(RestoredSession, OutputsOfTheOldSessionStayBehind) {
  // Lines not yet collected belong to the session that made them: a restored
  // session starts with none, so nothing is shown twice.
  Flight flight;
  flight.parked(1).taxi(2, 10);
  FlightSession session;
  test_support::feed(session, flight);
  ASSERT_FALSE(session.log_lines().empty());
  const FlightSession restored(session.state(), nullptr);
  EXPECT_TRUE(restored.log_lines().empty());
  EXPECT_TRUE(restored.events().empty());
  EXPECT_TRUE(restored.state() == session.state());
}

}  // namespace
}  // namespace pelmora
