// The bridge link on 127.0.0.1 against a test sender playing the bridge.
#include "sim/bridge/bridge_link.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include "sim/bridge/bridge_wire.hpp"
#include "sim_msfs/link_messages.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using testing::describe;
using testing::next_message;

constexpr Ipv4Endpoint loopback_any_port{.address = {127, 0, 0, 1}, .port = 0};

// A free port on loopback: bound, read back, let go.
std::uint16_t free_port() {
  auto probe = UdpSocket::bind(loopback_any_port);
  if (!probe) return 0;
  return probe->local_endpoint().value_or(Ipv4Endpoint{}).port;
}

// A socket that sends from 127.0.0.2, checked by a datagram to ourselves: Wine,
// for one, binds it but sends from 127.0.0.1. Nothing where that can't be had.
std::optional<UdpSocket> second_loopback_sender() {
  auto sender = UdpSocket::bind({.address = {127, 0, 0, 2}, .port = 0});
  auto receiver = UdpSocket::bind(loopback_any_port);
  if (!sender || !receiver || !receiver->set_receive_timeout(std::chrono::seconds(5))) return std::nullopt;
  const std::byte probe[] = {std::byte{1}};
  if (!sender->send_to(probe, *receiver->local_endpoint())) return std::nullopt;
  std::array<std::byte, 4> buffer{};
  const auto received = receiver->recv_from(buffer);
  if (!received || received->from.address != std::array<std::uint8_t, 4>{127, 0, 0, 2}) return std::nullopt;
  return std::move(*sender);
}

FlightSample cruise(double t) {
  FlightSample s;
  s.t = t;
  s.lat = 47.25;
  s.alt_ft = 35000;
  s.ias_kts = 260;
  s.engine_running = true;
  return s;
}

class BridgeLinkTest : public ::testing::Test {
 protected:
  BridgeLinkTest() { std::tie(tx, rx) = make_channel<LinkMessage>(); }

  void SetUp() override {
    auto opened = UdpSocket::bind(loopback_any_port);
    ASSERT_TRUE(opened) << opened.error().text();
    bridge_socket = std::make_unique<UdpSocket>(std::move(*opened));
    port = free_port();
    ASSERT_NE(port, 0);
  }

  void start_link(BridgeTimings timings = {}, std::string host = "127.0.0.1") {
    link = std::make_unique<BridgeLink>(std::move(host), port, timings);
    link->start(std::move(tx));
    EXPECT_EQ(next(), "status: Waiting for the MSFS bridge on port " + std::to_string(port) + "…");
  }

  // The link opens its port on its own thread, so a hello goes out until it is
  // heard: datagrams sent before the port is open are simply lost.
  void connect(std::uint64_t token, UdpSocket* from = nullptr) {
    UdpSocket& sender = from ? *from : *bridge_socket;
    for (int tries = 0; tries < 50; ++tries) {
      send_bytes(bridge::encode_bridge_hello(token), sender);
      auto [status, message] = rx.recv_for(100ms);
      if (message) {
        EXPECT_EQ(describe(*message), "status: Connected to the MSFS bridge.");
        return;
      }
    }
    ADD_FAILURE() << "the link never heard the bridge";
  }

  void send_bytes(const std::vector<std::byte>& bytes, UdpSocket& from) {
    ASSERT_TRUE(from.send_to(bytes, {.address = {127, 0, 0, 1}, .port = port}));
  }

  void send(std::uint64_t token, const LinkMessage& message) {
    send_bytes(bridge::encode_bridge_message(token, message), *bridge_socket);
  }

  std::string next(std::chrono::milliseconds timeout = testing::message_deadline) {
    const auto message = next_message(rx, timeout);
    if (!message) return "nothing";
    if (const auto* sample = std::get_if<SampleMessage>(message.operator->())) last_sample = sample->sample;
    return describe(*message);
  }

  std::unique_ptr<UdpSocket> bridge_socket;
  std::uint16_t port = 0;
  LinkSender tx;
  LinkReceiver rx;
  std::unique_ptr<BridgeLink> link;
  std::optional<FlightSample> last_sample;
};

TEST_F(BridgeLinkTest, MessagesComeThroughAsTheBridgeSentThem) {
  start_link();
  connect(7);
  FlightSample landing = cruise(1790000000.5);
  landing.on_ground = true;
  landing.touchdown_fpm = -142.0;
  send(7, AircraftTitleMessage{"Cessna 172 Skyhawk"});
  send(7, StatusMessage{"Connected to MSFS."});
  send(7, SampleMessage{landing});
  EXPECT_EQ(next(), "title: Cessna 172 Skyhawk");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(*last_sample, landing);
}

TEST_F(BridgeLinkTest, StraySendersAndStaleRunsAreIgnored) {
  start_link();
  connect(7);
  // another run of the bridge while this one is heard, and a stranger on another address
  send_bytes(bridge::encode_bridge_hello(8), *bridge_socket);
  send(8, StatusMessage{"from a stale bridge"});
  if (auto stranger = second_loopback_sender()) {
    send_bytes(bridge::encode_bridge_message(7, StatusMessage{"from 127.0.0.2"}), *stranger);
  }
  // an unannounced token, malformed datagrams from the bridge's address
  send(9, StatusMessage{"unannounced"});
  send_bytes({std::byte{'P'}, std::byte{'M'}}, *bridge_socket);
  auto newer = bridge::encode_bridge_message(7, StatusMessage{"newer version"});
  newer[4] = std::byte{2};
  send_bytes(newer, *bridge_socket);
  send_bytes(std::vector<std::byte>(bridge::bridge_datagram_limit + 100, std::byte{'P'}), *bridge_socket);
  send(7, StatusMessage{"the real one"});
  EXPECT_EQ(next(), "status: the real one");
  EXPECT_EQ(link->malformed_datagrams(), 3u);
}

TEST_F(BridgeLinkTest, ABridgeElsewhereIsTheOnlyOneHeard) {
  // the link waits for a bridge at 127.0.0.2; the one on 127.0.0.1 is a stranger now
  auto other = second_loopback_sender();
  if (!other) GTEST_SKIP() << "can't send from 127.0.0.2 here";
  start_link({}, "127.0.0.2");
  for (int i = 0; i < 5; ++i) send_bytes(bridge::encode_bridge_hello(1), *bridge_socket);
  connect(2, &*other);
  send_bytes(bridge::encode_bridge_message(2, StatusMessage{"second PC"}), *other);
  EXPECT_EQ(next(), "status: second PC");
}

TEST_F(BridgeLinkTest, SilenceReportsTheLossOnceThenANewRunIsHeard) {
  start_link({.silence = 100ms, .receive_timeout = 10ms});
  connect(7);
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");
  EXPECT_EQ(next(300ms), "nothing") << "said once";
  connect(8);  // the bridge restarted with a new token
  send(8, SampleMessage{cruise(2.0)});
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->t, 2.0);
}

TEST_F(BridgeLinkTest, AFloodIsBoundedPerWindow) {
  // a window no test run outlasts, so exactly the limit comes through
  start_link({.flood_window = 1h, .messages_per_window = 5});
  connect(7);
  for (int i = 0; i < 50; ++i) send(7, SampleMessage{cruise(i)});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(next(), "sample");
  EXPECT_EQ(next(300ms), "nothing");
}

TEST_F(BridgeLinkTest, StopEndsTheThreadAndFreesThePort) {
  start_link({.receive_timeout = 10ms});
  connect(7);
  link->stop();
  bool closed = false;
  testing::drain_until_closed(rx, closed);
  EXPECT_TRUE(closed);
  // a new link on the same port opens it again once the old thread has let go
  std::tie(tx, rx) = make_channel<LinkMessage>();
  start_link();
  connect(9);
}

TEST_F(BridgeLinkTest, KeyAndNameComeFromTheTable) {
  BridgeLink idle("", default_bridge_port);
  EXPECT_EQ(idle.key(), "msfs") << "the simulator it reads, as the site is told";
  EXPECT_EQ(idle.display_name(), "MSFS (through the bridge)");
}

}  // namespace
}  // namespace pelmora
