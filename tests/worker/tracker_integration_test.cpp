// One short flight through the real pieces: X-Plane over UDP from the stand-in
// peer, the site client over HTTP to the local airline site.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "airline_site.hpp"
#include "api/site_client.hpp"
#include "sim/xplane/datarefs.hpp"
#include "sim/xplane/xplane_link.hpp"
#include "support/flight_stream.hpp"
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

  const auto subscription = peer->receive_requests(xplane::dataref_count, 5s);
  ASSERT_EQ(subscription.size(), xplane::dataref_count);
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

// The site client as it is, noting when an upload has gone out.
struct NotingSite : SiteApi {
  explicit NotingSite(std::shared_ptr<SiteClient> client) : real(std::move(client)) {}
  SiteResult<std::int32_t> start_flight(const FlightPlan& plan, const std::string& sim_key) override {
    return real->start_flight(plan, sim_key);
  }
  SiteResult<NoRecord> upload_positions(std::int32_t id, const std::vector<Position>& points) override {
    ++uploads;
    return real->upload_positions(id, points);
  }
  SiteResult<FinishResult> finish_flight(std::int32_t id, const Json& report) override {
    return real->finish_flight(id, report);
  }
  SiteResult<NoRecord> cancel_flight(std::int32_t id) override { return real->cancel_flight(id); }
  SiteResult<std::optional<AirportInfo>> get_airport(const std::string& icao) override {
    return real->get_airport(icao);
  }
  std::shared_ptr<SiteClient> real;
  std::atomic<int> uploads{0};
};

// The site holds the first upload for longer than the client waits. The flight
// goes on meanwhile: every phase through the arrival is told before the upload
// has even timed out, and the report goes once the site answers again.
TEST(TrackerWithRealPieces, ASiteHangingOnAnUploadHoldsUpNoPhase) {
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  site.fail({.path = "positions",
             .status = 503,
             .count = 1,
             .duration = std::nullopt,
             .error = "",
             .raw_body = std::nullopt,
             .hold = 3s});
  TransportOptions transport;
  transport.timeout = 1s;
  auto client = SiteClient::create(site.base_url(), "demo-key", transport);
  ASSERT_TRUE(client);
  auto noting = std::make_shared<NotingSite>(*client);

  FlightPlan plan;
  plan.Departure = "EDDF";
  plan.Arrival = "EGLL";
  plan.Aircraft = "A320";
  plan.Pax = 90;
  test_support::EventLog log;
  auto link = std::make_shared<test_support::ScriptedLinkState>();
  auto commands = Tracker::start(plan, noting, std::make_unique<test_support::ScriptedLink>(link), log.sink(),
                                 {.upload_interval = 50ms, .progress_interval = 0ms});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!link->started() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(link->started());

  test_support::Flight f;
  f.parked(2).taxi(20, 15).takeoff_roll().airborne(30, 1500).airborne(15, 0).airborne(15, -900).touchdown(
      -180);
  f.taxi(10, 20).taxi(5, 0).with([](FlightSample& s) { s.parking_brake = true; }).hold(4);
  link->send_sample(f.samples()[0]);
  while (noting->uploads == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(noting->uploads, 1) << "the first upload never went out";
  for (std::size_t i = 1; i < f.samples().size(); ++i) link->send_sample(f.samples()[i]);

  ASSERT_TRUE(log.wait_until([](const auto& events) {
    for (const auto& e : events)
      if (const auto* l = std::get_if<ev::Log>(&e); l && l->text == "Phase: arrived") return true;
    return false;
  }));
  auto logs = log.logs();
  for (const char* phase :
       {"Phase: taxi", "Phase: climb", "Phase: cruise", "Phase: descent", "Phase: landed"})
    EXPECT_NE(std::find(logs.begin(), logs.end(), phase), logs.end()) << phase;
  EXPECT_TRUE(std::none_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.starts_with("Upload");
  })) << "the phases waited for the upload";
  EXPECT_TRUE(site.received().finished.empty()) << "the report went while the upload was on its way";

  ASSERT_TRUE(log.wait_ended(20s));
  logs = log.logs();
  const auto failed =
      std::find(logs.begin(), logs.end(), "Upload failed, will retry: The site took too long to answer.");
  const auto filed = std::find_if(logs.begin(), logs.end(),
                                  [](const std::string& l) { return l.starts_with("Report filed"); });
  ASSERT_NE(failed, logs.end()) << testing::PrintToString(logs);
  ASSERT_NE(filed, logs.end()) << testing::PrintToString(logs);
  EXPECT_LT(failed, filed);
  const auto results = log.all<ev::Filed>();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].result.has_value());
  const auto received = site.received();
  ASSERT_EQ(received.finished.size(), 1u);
  // The refused upload's points went again with the report.
  EXPECT_EQ(received.finished[0].report["points"][0]["phase"], "boarding");
}

}  // namespace
}  // namespace pelmora
