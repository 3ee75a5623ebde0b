// One short flight through the real pieces: X-Plane over UDP from the stand-in
// peer, the site client over HTTP to the local airline site.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <thread>

#include "airline_site.hpp"
#include "api/site_client.hpp"
#include "sim/xplane/xplane_link.hpp"
#include "support/scripted_link.hpp"
#include "worker/tracker.hpp"
#include "xplane/xplane_peer.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
namespace ev = tracker_event;

// Parked at Heathrow, brake set, engine running: every dataref the link asked for,
// under the index it asked with; elevation in metres, anything else unnamed 0.
std::vector<tools::IndexValue> parked_at_heathrow(const std::vector<tools::RrefRequestSeen>& subscription) {
  const std::map<std::string, float> values = {
      {"sim/flightmodel/position/latitude", 51.4713f},
      {"sim/flightmodel/position/longitude", -0.4530f},
      {"sim/flightmodel/position/elevation", 25.0f},
      {"sim/flightmodel/position/true_psi", 270.0f},
      {"sim/flightmodel/position/true_theta", 1.0f},
      {"sim/flightmodel/failures/onground_any", 1.0f},
      {"sim/flightmodel2/misc/gforce_normal", 1.0f},
      {"sim/flightmodel/weight/m_fuel_total", 5000.0f},
      {"sim/time/sim_speed", 1.0f},
      {"sim/time/ground_speed", 1.0f},
      {"sim/flightmodel/controls/parkbrake", 1.0f},
      {"sim/aircraft/engine/acf_num_engines", 1.0f},
      {"sim/flightmodel/engine/ENGN_running[0]", 1.0f},
  };
  std::vector<tools::IndexValue> pairs;
  for (const auto& request : subscription) {
    const auto found = values.find(request.path);
    pairs.push_back({request.index, found != values.end() ? found->second : 0.0f});
  }
  return pairs;
}

TEST(TrackerWithRealPieces, ShortFlightFromStartToFiledReport) {
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  auto peer = tools::XPlanePeer::open();
  ASSERT_TRUE(peer);
  auto client = SiteClient::create(site.base_url(), "demo-key");
  ASSERT_TRUE(client);

  FlightPlan plan;
  plan.Departure = "egll";
  plan.Arrival = "EGWU";
  plan.Aircraft = "A320";
  plan.Pax = 90;
  test_support::EventLog log;
  // the peer answers as fast as the tracker takes samples, not at X-Plane's five a second
  auto link =
      std::make_unique<XPlaneLink>("127.0.0.1", peer->port(), XPlaneTimings{.min_sample_spacing = 0ms});
  auto commands = Tracker::start(plan, *client, std::move(link), log.sink(),
                                 {.upload_interval = 100ms, .progress_interval = 0ms});

  const auto subscription = peer->receive_requests(36, 5s);
  ASSERT_EQ(subscription.size(), 36u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(peer->send_values(parked_at_heathrow(subscription)));
    ASSERT_TRUE(log.wait_for<ev::Progress>(static_cast<std::size_t>(i + 1)));
  }
  ASSERT_TRUE(site.wait_for([](const auto& r) { return !r.positions.empty(); }));
  commands.send(TrackerCommand::FileReport);
  ASSERT_TRUE(log.wait_ended());

  const auto filed = log.all<ev::Filed>();
  ASSERT_EQ(filed.size(), 1u);
  ASSERT_TRUE(filed[0].result.has_value()) << filed[0].result.error().message;
  EXPECT_FALSE(filed[0].result->approved);
  EXPECT_TRUE(log.all<ev::DepartureWarning>().empty());
  const auto statuses = log.all<ev::SimStatus>();
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[1].text, "Connected to X-Plane.");

  const auto received = site.received();
  ASSERT_EQ(received.started.size(), 1u);
  EXPECT_EQ(received.started[0].body["sim"], "xplane");
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  EXPECT_EQ(report["sim"], "xplane");
  EXPECT_TRUE(report["block_off"].is_null());
  EXPECT_NEAR(report["final"]["lat"].get<double>(), 51.4713, 1e-4);

  // Stopping the link cancels the subscription.
  const auto cancels = peer->receive_requests(19, 5s);
  ASSERT_EQ(cancels.size(), 19u);
  for (const auto& r : cancels) EXPECT_EQ(r.frequency, 0);
}

}  // namespace
}  // namespace pelmora
