// The bridge link on 127.0.0.1 against a test sender playing the bridge.
#include "sim/bridge/bridge_link.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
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

  void start_link(BridgeTimings timings = {}, std::string host = "127.0.0.1", std::string code = {}) {
    link = std::make_unique<BridgeLink>(std::move(host), port, std::move(code), timings);
    link->start(std::move(tx));
    EXPECT_EQ(next(), "status: Waiting for the MSFS bridge on port " + std::to_string(port) + "…");
  }

  // The datagrams of the bridge run `token`, authenticated with `code` when given.
  bridge::DatagramSealer& run(std::uint64_t token, std::string_view code = {}) {
    auto found = runs.find(token);
    if (found != runs.end()) return found->second;
    std::optional<bridge::DatagramKey> key;
    if (!code.empty()) {
      const auto secret = bridge::pairing_secret(*bridge::normalized_pairing_code(code));
      key = bridge::datagram_key(*secret, token);
    }
    return runs.emplace(token, bridge::DatagramSealer(token, key)).first->second;
  }

  // The link opens its port on its own thread, so a hello goes out until it is
  // heard: datagrams sent before the port is open are simply lost.
  void connect(std::uint64_t token, UdpSocket* from = nullptr, std::string_view code = {}) {
    UdpSocket& sender = from ? *from : *bridge_socket;
    for (int tries = 0; tries < 50; ++tries) {
      send_bytes(run(token, code).hello(), sender);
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
    send_bytes(run(token).message(message), *bridge_socket);
  }

  // What the link first says to `datagram`, sent until the link's port is open.
  std::string first_answer_to(const std::vector<std::byte>& datagram) {
    for (int tries = 0; tries < 50; ++tries) {
      send_bytes(datagram, *bridge_socket);
      const std::string answer = next(100ms);
      if (answer != "nothing") return answer;
    }
    return "nothing";
  }

  // The bridge's own address as the link names it.
  std::string bridge_address() const {
    return bridge_socket->local_endpoint().value_or(Ipv4Endpoint{}).to_string();
  }

  std::string next(std::chrono::milliseconds timeout = testing::message_deadline) {
    const auto message = next_message(rx, timeout);
    if (!message) return "nothing";
    if (const auto* sample = std::get_if<SampleMessage>(message.operator->())) {
      last_sample = sample->sample;
      last_reconnected = sample->reconnected;
    }
    return describe(*message);
  }

  std::unique_ptr<UdpSocket> bridge_socket;
  std::uint16_t port = 0;
  LinkSender tx;
  LinkReceiver rx;
  std::unique_ptr<BridgeLink> link;
  std::optional<FlightSample> last_sample;
  bool last_reconnected = false;
  std::map<std::uint64_t, bridge::DatagramSealer> runs;
};

TEST_F(BridgeLinkTest, MessagesComeThroughAsTheBridgeSentThemStampedWithTheClockHere) {
  start_link();
  connect(7);
  // the bridge's clock an hour behind, as a recording of an earlier flight is
  const double before = wall_clock_seconds();
  FlightSample landing = cruise(before - 3600.0);
  landing.on_ground = true;
  landing.touchdown_fpm = -142.0;
  send(7, AircraftTitleMessage{"Cessna 172 Skyhawk"});
  send(7, StatusMessage{"Connected to MSFS."});
  send(7, SampleMessage{landing});
  EXPECT_EQ(next(), "title: Cessna 172 Skyhawk");
  EXPECT_EQ(next(), "status: Connected to MSFS.");
  ASSERT_EQ(next(), "sample");
  EXPECT_GE(last_sample->t, before - 1.0) << "stamped on arrival, not with the bridge's time";
  EXPECT_LE(last_sample->t, wall_clock_seconds() + 1.0);
  landing.t = last_sample->t;
  EXPECT_EQ(*last_sample, landing) << "everything else as it was sent";
}

TEST_F(BridgeLinkTest, StraySendersAndStaleRunsAreIgnored) {
  start_link();
  connect(7);
  // another run of the bridge while this one is heard, and a stranger on another address
  send_bytes(run(8).hello(), *bridge_socket);
  send(8, StatusMessage{"from a stale bridge"});
  if (auto stranger = second_loopback_sender()) {
    send_bytes(run(7).message(StatusMessage{"from 127.0.0.2"}), *stranger);
  }
  // an unannounced token, malformed datagrams from the bridge's address
  send(9, StatusMessage{"unannounced"});
  send_bytes({std::byte{'P'}, std::byte{'M'}}, *bridge_socket);
  auto newer = run(7).message(StatusMessage{"newer version"});
  newer[4] = std::byte{3};
  send_bytes(newer, *bridge_socket);
  send_bytes(std::vector<std::byte>(bridge::bridge_datagram_limit + 100, std::byte{'P'}), *bridge_socket);
  // the same datagram twice, as a recording sent again
  const auto once = run(7).message(StatusMessage{"once"});
  send_bytes(once, *bridge_socket);
  send_bytes(once, *bridge_socket);
  send(7, StatusMessage{"the real one"});
  EXPECT_EQ(next(), "status: Another MSFS bridge is sending from " + bridge_address() + "; ignored.")
      << "named once, for its hello and its status alike";
  EXPECT_EQ(next(), "status: once");
  EXPECT_EQ(next(), "status: the real one");
  EXPECT_EQ(link->malformed_datagrams(), 3u);
  EXPECT_EQ(link->refused_datagrams(), 1u);
}

TEST_F(BridgeLinkTest, TheFirstRunHeardKeepsTheFlightUntilItFallsSilent) {
  // a stranger on this computer says hello before the pilot's bridge starts
  start_link({.silence = 300ms, .receive_timeout = 10ms});
  auto pilots = UdpSocket::bind(loopback_any_port);
  ASSERT_TRUE(pilots);
  connect(66);
  send(66, StatusMessage{"stranger"});
  EXPECT_EQ(next(), "status: stranger");
  // the pilot's bridge, heard while the stranger sends, takes nothing
  for (int i = 0; i < 3; ++i) {
    send_bytes(run(7).hello(), *pilots);
    send_bytes(run(7).message(SampleMessage{cruise(100.0 + i)}), *pilots);
    send(66, StatusMessage{"stranger again"});
  }
  const std::string named = "status: Another MSFS bridge is sending from " +
                            pilots->local_endpoint().value_or(Ipv4Endpoint{}).to_string() + "; ignored.";
  EXPECT_EQ(next(), named);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), "status: stranger again");
  // once the one heard is silent for the silence limit, a new run's hello takes over
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");
  connect(7, &*pilots);
  send_bytes(run(7).message(SampleMessage{cruise(200.0)}), *pilots);
  EXPECT_EQ(next(), "sample");
  // and the stranger coming back is named again, once, for this run
  send(66, StatusMessage{"stranger"});
  send(66, StatusMessage{"stranger"});
  send_bytes(run(7).message(StatusMessage{"pilot's"}), *pilots);
  EXPECT_EQ(next(), "status: Another MSFS bridge is sending from " + bridge_address() + "; ignored.");
  EXPECT_EQ(next(), "status: pilot's");
}

TEST_F(BridgeLinkTest, ASampleOutOfStepWithTheClockHereIsRefusedWithOneLine) {
  start_link();
  connect(7);
  const double now = wall_clock_seconds();
  send(7, SampleMessage{cruise(now)});
  ASSERT_EQ(next(), "sample");
  const double first = last_sample->t;
  send(7, SampleMessage{cruise(1e18)});
  send(7, SampleMessage{cruise(-5.0)});
  send(7, SampleMessage{cruise(now - 600.0)});
  send(7, SampleMessage{cruise(now + 0.2)});
  EXPECT_EQ(next(),
            "status: The MSFS bridge sent a sample stamped 1e+18, out of step with this computer's "
            "clock; ignored.");
  ASSERT_EQ(next(), "sample") << "the samples in step still come through";
  EXPECT_GE(last_sample->t, first);
  EXPECT_LT(last_sample->t, first + 100.0);
  // one just before the last taken was overtaken on the way: dropped without a word
  send(7, SampleMessage{cruise(now + 0.1)});
  send(7, StatusMessage{"after"});
  EXPECT_EQ(next(), "status: after");
}

TEST_F(BridgeLinkTest, AnOldBridgeIsToldToUpdate) {
  start_link();
  // a hello of the first format: its 16-byte header only
  std::vector<std::byte> old_hello = run(7).hello();
  old_hello.resize(16);
  old_hello[4] = std::byte{1};
  EXPECT_EQ(first_answer_to(old_hello),
            "status: The MSFS bridge is too old for this Pelmora: update pelmora-msfs-bridge.exe.");
  for (int i = 0; i < 3; ++i) send_bytes(old_hello, *bridge_socket);
  EXPECT_EQ(next(300ms), "nothing") << "said once";
}

// A code given for a bridge on this computer asks for it as a bridge on another
// computer is asked, so this runs on loopback.
TEST_F(BridgeLinkTest, WithAPairingCodeOnlyItsDatagramsAreHeard) {
  constexpr std::string_view code = "K7QM-3XPD";
  start_link({}, "127.0.0.1", "k7qm 3xpd");
  connect(7, nullptr, code);
  auto& paired = run(7);
  const auto status = paired.message(StatusMessage{"with the code"});
  send_bytes(status, *bridge_socket);
  EXPECT_EQ(next(), "status: with the code");
  // sent again, as a recording would be: dropped
  send_bytes(status, *bridge_socket);
  // overtaken by one later, but within the window: still heard
  const auto earlier = paired.message(StatusMessage{"overtaken"});
  send_bytes(paired.message(StatusMessage{"overtaking"}), *bridge_socket);
  send_bytes(earlier, *bridge_socket);
  EXPECT_EQ(next(), "status: overtaking");
  EXPECT_EQ(next(), "status: overtaken");
  // the same run's datagrams without the code, or with another code
  bridge::DatagramSealer without(7);
  for (int i = 0; i < 100; ++i) (void)without.hello();  // numbers ahead of the run's
  send_bytes(without.message(StatusMessage{"no code"}), *bridge_socket);
  const auto other_secret = bridge::pairing_secret("ABCDEFGH");
  bridge::DatagramSealer other(7, bridge::datagram_key(*other_secret, 7));
  for (int i = 0; i < 100; ++i) (void)other.hello();
  send_bytes(other.message(StatusMessage{"other code"}), *bridge_socket);
  send_bytes(other.message(StatusMessage{"other code"}), *bridge_socket);
  send_bytes(paired.message(StatusMessage{"the paired bridge goes on"}), *bridge_socket);
  const std::string from = bridge_address();
  EXPECT_EQ(next(), "status: The MSFS bridge at " + from + " sends without a pairing code; ignored.");
  EXPECT_EQ(next(), "status: The MSFS bridge at " + from +
                        " uses another pairing code: type the code it shows into Pelmora.");
  EXPECT_EQ(next(), "status: the paired bridge goes on");
  EXPECT_EQ(link->refused_datagrams(), 4u);
}

TEST_F(BridgeLinkTest, ABridgeAskingForACodeIsNamedWhenNoneIsGiven) {
  start_link();
  bridge::DatagramSealer& paired = run(7, "K7QM-3XPD");
  EXPECT_EQ(first_answer_to(paired.hello()),
            "status: The MSFS bridge at " + bridge_address() +
                " asks for a pairing code: type the code it shows into Pelmora.");
  for (int i = 0; i < 3; ++i) send_bytes(paired.hello(), *bridge_socket);
  EXPECT_EQ(next(300ms), "nothing") << "said once, and nothing taken";
}

TEST_F(BridgeLinkTest, ACodeThatIsNoneSaysSoAndNothingIsHeard) {
  start_link({}, "127.0.0.1", "not a code");
  EXPECT_EQ(next(),
            "status: That is not a pairing code of the MSFS bridge: it shows 8 letters and digits, "
            "like K7QM-3XPD.");
  for (int i = 0; i < 5; ++i) send_bytes(run(7).hello(), *bridge_socket);
  EXPECT_EQ(next(300ms), "nothing");
}

TEST_F(BridgeLinkTest, ABridgeElsewhereIsTheOnlyOneHeard) {
  // the link waits for a bridge at 127.0.0.2; the one on 127.0.0.1 is a stranger now
  auto other = second_loopback_sender();
  if (!other) GTEST_SKIP() << "can't send from 127.0.0.2 here";
  start_link({}, "127.0.0.2");
  for (int i = 0; i < 5; ++i) send_bytes(run(1).hello(), *bridge_socket);
  connect(2, &*other);
  send_bytes(run(2).message(StatusMessage{"second PC"}), *other);
  EXPECT_EQ(next(), "status: second PC");
}

// A bridge lost while MSFS held the aircraft holds nothing any more; the first
// sample of the run heard next is a new beginning.
TEST_F(BridgeLinkTest, SilenceReportsTheLossOnceThenANewRunIsHeard) {
  start_link({.silence = 100ms, .receive_timeout = 10ms});
  connect(7);
  send(7, HoldMessage{true});
  EXPECT_EQ(next(), "held");
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");
  EXPECT_EQ(next(), "let go");
  EXPECT_EQ(next(300ms), "nothing") << "said once";
  connect(8);  // the bridge restarted with a new token
  const double before = wall_clock_seconds();
  send(8, SampleMessage{cruise(2.0)});
  send(8, SampleMessage{cruise(2.2)});
  ASSERT_EQ(next(), "sample");
  EXPECT_GE(last_sample->t, before - 1.0) << "the new run's clock is taken afresh";
  EXPECT_TRUE(last_reconnected);
  ASSERT_EQ(next(), "sample");
  EXPECT_FALSE(last_reconnected);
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
