// pelmora-cli and stand-in X-Planes in a network namespace of the test's own,
// where the beacon goes to X-Plane's real multicast group and X-Plane's real
// ports are free: a forged beacon sent to this computer alone, a real one on the
// group, an X-Plane that announces itself while the flight's own is lost, and the
// subscription a killed run leaves behind.
#include <gtest/gtest.h>

#include <csignal>

#include "airline_site.hpp"
#include "cli/demo_key_file.hpp"
#include "platform/udp.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"
#include "xplane/xplane_peer.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
using tools::IndexValue;
using tools::XPlanePeer;

// the datarefs pelmora-cli subscribes to, as many as X-Plane is asked for
constexpr std::size_t request_count = 38;
const Ipv4Endpoint beacon_group{{239, 255, 1, 1}, 49707};
const Ipv4Endpoint beacon_port_here{{127, 0, 0, 1}, 49707};

class XPlaneNetwork : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.listen("127.0.0.1", 0)); }

  // pelmora-cli flying a plan with X-Plane, its state in `state`.
  std::unique_ptr<ChildProcess> start_cli(const std::vector<std::string>& xplane_options) {
    std::vector<std::string> args{"--site",     site.base_url(), "--key-file", test_support::demo_key_file(),
                                  "--dep",      "egll",          "--arr",      "egll",
                                  "--aircraft", "C172",          "--pax",      "1",
                                  "--sim",      "xplane"};
    args.insert(args.end(), xplane_options.begin(), xplane_options.end());
    return std::make_unique<ChildProcess>(
        PELMORA_CLI_PROGRAM, args, std::vector<std::string>{"XDG_STATE_HOME=" + state.path().string()});
  }

  airline_site::AirlineSite site;
  TempFolder state{"pelmora-network-state-"};
};

// Every dataref of a subscription answered once, parked at Heathrow.
std::vector<IndexValue> parked(const std::vector<tools::RrefRequestSeen>& subscription) {
  std::vector<IndexValue> pairs;
  for (const auto& request : subscription) {
    float value = 0.0f;
    if (request.path == "sim/flightmodel/position/latitude") value = 51.4706f;
    if (request.path == "sim/flightmodel/position/longitude") value = -0.4619f;
    if (request.path == "sim/flightmodel/failures/onground_any") value = 1.0f;
    if (request.path == "sim/flightmodel/controls/parkbrake") value = 1.0f;
    pairs.push_back({request.index, value});
  }
  return pairs;
}

UdpSocket announcer() {
  auto socket = UdpSocket::bind({{127, 0, 0, 1}, 0});
  EXPECT_TRUE(socket) << socket.error().text();
  return std::move(*socket);
}

TEST_F(XPlaneNetwork, OnlyABeaconOnTheGroupIsFollowedAndOnlyUntilAnXPlaneAnswered) {
  auto real = XPlanePeer::open();
  auto fake = XPlanePeer::open();
  // no X-Plane PC named: this computer's port 49000, where nothing answers, and beacons
  auto here = XPlanePeer::open(49000);
  ASSERT_TRUE(real && fake && here);
  auto cli = start_cli({});
  ASSERT_TRUE(cli->wait_for_line("[sim] Looking for X-Plane at 127.0.0.1:49000…", 20s))
      << testing::PrintToString(cli->out_lines()) << testing::PrintToString(cli->err_lines());
  const auto asked_here = here->receive_requests(request_count, 10s);
  ASSERT_EQ(asked_here.size(), request_count);

  // a beacon sent to this computer alone, then X-Plane's own on the group: they
  // arrive in this order, so a followed forgery would be found first
  UdpSocket beacons = announcer();
  ASSERT_TRUE(beacons.send_to(XPlanePeer::encode_beacon(fake->port(), "EVIL\x1b[31m"), beacon_port_here));
  ASSERT_TRUE(beacons.send_to(XPlanePeer::encode_beacon(real->port(), "SIM-PC"), beacon_group));
  const auto found = cli->wait_for_line("[sim] Found X-Plane on ", 10s);
  ASSERT_TRUE(found) << testing::PrintToString(cli->out_lines());
  EXPECT_TRUE(
      found->ends_with("[sim] Found X-Plane on \"SIM-PC\" at 127.0.0.1:" + std::to_string(real->port()) +
                       ": asking it, as no X-Plane has answered yet. If it isn't yours, name your X-Plane "
                       "PC."))
      << *found;
  const auto subscription = real->receive_requests(request_count, 10s);
  ASSERT_EQ(subscription.size(), request_count);
  EXPECT_EQ(subscription[0].index, asked_here[0].index) << "the run keeps its indices";
  EXPECT_FALSE(fake->receive_request(1ms)) << "the forgery was never asked";
  // after what it asked again while nothing answered, a cancel where it asked first
  std::optional<tools::RrefRequestSeen> cancel;
  while (!cancel || cancel->frequency != 0) {
    cancel = here->receive_request(10s);
    if (!cancel) break;
  }
  EXPECT_TRUE(cancel) << "cancelled where nothing answered";

  ASSERT_TRUE(real->send_values(parked(subscription)));
  ASSERT_TRUE(cli->wait_for_line("[sim] Connected to X-Plane.", 10s));
  // X-Plane stalls; another one announces itself on the group meanwhile
  ASSERT_TRUE(cli->wait_for_line("[sim] Lost X-Plane, reconnecting…", 10s));
  ASSERT_TRUE(beacons.send_to(XPlanePeer::encode_beacon(fake->port(), "EVIL\x1b[31m"), beacon_group));
  EXPECT_TRUE(cli->wait_for_line(
      "[sim] Another X-Plane, on \"EVIL\uFFFD[31m\" at 127.0.0.1:" + std::to_string(fake->port()) +
          ", announces itself; this flight stays with the X-Plane at 127.0.0.1:" +
          std::to_string(real->port()) + ".",
      10s))
      << testing::PrintToString(cli->out_lines());
  real->clear_requests();
  const auto asked_again = real->receive_requests(request_count, 10s);
  ASSERT_EQ(asked_again.size(), request_count) << "the flight's own X-Plane is asked again";
  ASSERT_TRUE(real->send_values(parked(asked_again)));
  const auto connected = cli->out_lines().size();
  ASSERT_TRUE(cli->wait_for_line("[sim] Connected to X-Plane.", 10s, connected));
  EXPECT_FALSE(fake->receive_request(1ms)) << "never asked";
}

TEST_F(XPlaneNetwork, TheSubscriptionOfAKilledRunIsCancelledFromItsPortByTheNextStart) {
  auto xplane = XPlanePeer::open(49000);
  ASSERT_TRUE(xplane) << xplane.error().text();
  auto first = start_cli({"--xplane-host", "127.0.0.1"});
  const auto killed = xplane->receive_requests(request_count, 20s);
  ASSERT_EQ(killed.size(), request_count) << testing::PrintToString(first->out_lines());
  first->signal(SIGKILL);
  ASSERT_EQ(first->wait_exit(10s), 128 + SIGKILL);

  auto second = start_cli({"--xplane-host", "127.0.0.1"});
  const auto cancelled = xplane->receive_requests(request_count, 20s);
  ASSERT_EQ(cancelled.size(), request_count) << testing::PrintToString(second->out_lines());
  for (std::size_t slot = 0; slot < request_count; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(cancelled[slot].frequency, 0);
    EXPECT_EQ(cancelled[slot].index, killed[slot].index);
    EXPECT_EQ(cancelled[slot].path, killed[slot].path);
    EXPECT_EQ(cancelled[slot].from, killed[slot].from) << "from the killed run's own port";
  }
  const auto subscribed = xplane->receive_requests(request_count, 20s);
  ASSERT_EQ(subscribed.size(), request_count);
  EXPECT_EQ(subscribed[0].frequency, 5);
  EXPECT_NE(subscribed[0].from, killed[0].from);
  second->signal(SIGKILL);
}

}  // namespace
}  // namespace pelmora
