#include <gtest/gtest.h>

#include <memory>

#include "session/flight_session.hpp"
#include "support/fake_site_api.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::FakeSiteApi;
using test_support::feed;
using test_support::Flight;

class Finish : public ::testing::Test {
 protected:
  void SetUp() override {
    session.opened(42);
    session.set_sim_key("xplane");
    flight.taxi(1, 20).airborne(30, 1000);
    feed(session, flight);
    session.take_log_lines();
  }
  std::shared_ptr<FakeSiteApi> site = std::make_shared<FakeSiteApi>();
  FlightSession session{FlightPlan{}, site};
  Flight flight;
};

TEST_F(Finish, SuccessIsStoredAndNotFiledTwice) {
  ASSERT_FALSE(session.state().pending_positions.empty());
  const Json expected_report = session.build_report();
  auto result = session.finish();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, FakeSiteApi::approved_result(42));
  EXPECT_EQ(session.state().finish_result, *result);
  EXPECT_TRUE(session.state().pending_positions.empty());
  EXPECT_EQ(session.log_lines(), std::vector<std::string>{"Report filed: score 87, earned 1,235 Cr."});

  auto again = session.finish();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *result);
  const auto calls = site->finish_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].flight_id, 42);
  EXPECT_EQ(calls[0].report, expected_report);
  EXPECT_EQ(session.log_lines().size(), 1u);
}

TEST_F(Finish, VerdictTexts) {
  struct Case {
    const char* name;
    bool approved;
    double revenue_cr;
    std::vector<std::string> reasons;
    std::string line;
  };
  const Case cases[] = {
      {"negative revenue", true, -2000, {}, "Report filed: score 87, earned -2,000 Cr."},
      {"not approved",
       false,
       0,
       {"Slew was used.", "Too fast."},
       "Report filed but NOT approved: Slew was used. Too fast."},
  };
  const SessionState before_filing = session.state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinishResult r = FakeSiteApi::approved_result();
    r.approved = c.approved;
    r.revenue_cr = c.revenue_cr;
    r.reasons = c.reasons;
    site->script_finish(r);
    FlightSession unfiled(before_filing, site);
    ASSERT_TRUE(unfiled.finish());
    EXPECT_EQ(unfiled.log_lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(Finish, AFailureKeepsEverythingForTheNextTry) {
  site->script_finish(std::unexpected(SiteError{"The site is busy.", 503}));
  const auto points = session.state().pending_positions;
  const Json first_report = session.build_report();
  auto failed = session.finish();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (SiteError{"The site is busy.", 503}));
  EXPECT_EQ(session.log_lines(),
            std::vector<std::string>{"Filing failed: The site is busy. Nothing is lost: it is filed again by "
                                     "itself once parked, or when you file again."});
  EXPECT_EQ(session.state().pending_positions, points);
  EXPECT_FALSE(session.state().finish_result);

  Flight more(flight.t());
  more.with([&](FlightSample& s) { s = flight.now(); }).airborne(20, 1000);
  feed(session, more);
  ASSERT_TRUE(session.finish());
  const auto calls = site->finish_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].report, first_report);
  EXPECT_EQ(calls[1].report["flags"], first_report["flags"]);
  EXPECT_GT(calls[1].report["points"].size(), first_report["points"].size());
}

// The site's text is its own sentence, whether or not it ends in one.
TEST_F(Finish, TheFailureLineGivesTheSitesTextItsFullStop) {
  site->script_finish(std::unexpected(SiteError{"Maintenance", 503}));
  ASSERT_FALSE(session.finish());
  EXPECT_EQ(
      session.log_lines(),
      std::vector<std::string>{"Filing failed: Maintenance. Nothing is lost: it is filed again by itself "
                               "once parked, or when you file again."});
}

TEST_F(Finish, NeedsAnOpenedFlight) {
  FlightSession unopened(FlightPlan{}, site);
  feed(unopened, flight);
  unopened.take_log_lines();
  auto result = unopened.finish();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (SiteError{"The flight hasn't started.", 0}));
  EXPECT_TRUE(site->finish_calls().empty());
  EXPECT_TRUE(unopened.log_lines().empty());
}

TEST(FinishBeforeTakeOff, WarnsBeforeFiling) {
  auto site = std::make_shared<FakeSiteApi>();
  FlightSession session(FlightPlan{}, site);
  session.opened(7);
  Flight flight;
  flight.parked(2).taxi(5, 10);
  feed(session, flight);
  session.take_log_lines();
  site->script_finish(std::unexpected(SiteError{"No answer.", 0}));
  ASSERT_FALSE(session.finish());
  ASSERT_TRUE(session.finish());
  EXPECT_EQ(session.log_lines(), (std::vector<std::string>{
                                     "Filing a flight that never took off: it won't be approved.",
                                     "Filing failed: No answer. Nothing is lost: it is filed again by itself "
                                     "once parked, or when you file again.",
                                     "Filing a flight that never took off: it won't be approved.",
                                     "Report filed: score 87, earned 1,235 Cr.",
                                 }));
  EXPECT_EQ(site->finish_calls().at(1).flight_id, 7);
}

}  // namespace
}  // namespace pelmora
