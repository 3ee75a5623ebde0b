// The bridge link on 127.0.0.1 against a test sender playing the bridge.
#include "sim/bridge/bridge_link.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>

#include "sim/bridge/bridge_run.hpp"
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

// A key no code makes, for datagrams that claim a session.
bridge::DatagramKey forged_key() {
  bridge::DatagramKey key{};
  key.fill(std::byte{0x5A});
  return key;
}

class BridgeLinkTest : public ::testing::Test {
 protected:
  BridgeLinkTest() { std::tie(tx, rx) = make_channel<LinkMessage>(); }

  void SetUp() override {
    auto opened = UdpSocket::bind(loopback_any_port);
    ASSERT_TRUE(opened) << opened.error().text();
    ASSERT_TRUE(opened->set_receive_timeout(100ms));
    bridge_socket = std::make_unique<UdpSocket>(std::move(*opened));
    port = free_port();
    ASSERT_NE(port, 0);
  }

  // The link's thread ends before the test does, so nothing of it outlives the test.
  void TearDown() override {
    if (!link) return;
    link.reset();
    bool closed = false;
    testing::drain_until_closed(rx, closed);
  }

  void start_link(BridgeTimings timings = {}, std::string host = "127.0.0.1", std::string code = {}) {
    link = std::make_unique<BridgeLink>(std::move(host), port, std::move(code), timings);
    link->start(std::move(tx));
    EXPECT_EQ(next(), "status: Waiting for the MSFS bridge on port " + std::to_string(port) + "…");
  }

  // Stops the link and waits until its thread has let go of the port, so the next
  // start opens it at once; the next start gets a new channel.
  void stop_link() {
    link.reset();
    bool closed = false;
    testing::drain_until_closed(rx, closed);
    EXPECT_TRUE(closed);
    std::tie(tx, rx) = make_channel<LinkMessage>();
  }

  // The bridge run `token`, paired with `code` when given.
  bridge::BridgeRun& run(std::uint64_t token, std::string_view code = {}) {
    auto found = runs.find(token);
    if (found != runs.end()) return found->second;
    std::optional<bridge::PairingSecret> secret;
    if (!code.empty()) secret = bridge::pairing_secret(*bridge::normalized_pairing_code(code));
    return runs.emplace(token, *bridge::BridgeRun::open(token, secret)).first->second;
  }

  // Hellos until the link's challenge comes back and the run takes it: the link
  // opens its port on its own thread, so those sent before are simply lost.
  bool handshake(std::uint64_t token, UdpSocket& from, std::string_view code = {}) {
    std::array<std::byte, 256> answer{};
    for (int tries = 0; tries < 50; ++tries) {
      send_bytes(run(token, code).hello(), from);
      const auto received = from.recv_from(answer);
      if (received && run(token, code).take_answer(std::span<const std::byte>(answer.data(), received->size)))
        return true;
    }
    return false;
  }

  // The handshake, then a first message, which is what tells the link the bridge is there.
  void connect(std::uint64_t token, UdpSocket* from = nullptr, std::string_view code = {}) {
    UdpSocket& sender = from ? *from : *bridge_socket;
    ASSERT_TRUE(handshake(token, sender, code)) << "the link never answered the bridge";
    send_bytes(*run(token, code).message(StatusMessage{"ready"}), sender);
    EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
    EXPECT_EQ(next(), "status: ready");
  }

  void send_bytes(const std::vector<std::byte>& bytes, UdpSocket& from) {
    ASSERT_TRUE(from.send_to(bytes, {.address = {127, 0, 0, 1}, .port = port}));
  }

  void send(std::uint64_t token, const LinkMessage& message) {
    const auto datagram = run(token).message(message);
    ASSERT_TRUE(datagram) << "the run has no session";
    send_bytes(*datagram, *bridge_socket);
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
  std::map<std::uint64_t, bridge::BridgeRun> runs;
};

// A socket on loopback whose receives give up soon, for a second bridge.
UdpSocket loopback_socket() {
  auto socket = UdpSocket::bind(loopback_any_port);
  EXPECT_TRUE(socket && socket->set_receive_timeout(100ms));
  return std::move(*socket);
}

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
  bridge::DatagramSealer stale(8);
  stale.set_session_key(forged_key());
  send_bytes(*stale.message(StatusMessage{"from a stale bridge"}), *bridge_socket);
  if (auto stranger = second_loopback_sender()) {
    send_bytes(*run(7).message(StatusMessage{"from 127.0.0.2"}), *stranger);
  }
  // an unannounced token, malformed datagrams from the bridge's address
  bridge::DatagramSealer unannounced(9);
  unannounced.set_session_key(forged_key());
  send_bytes(*unannounced.message(StatusMessage{"unannounced"}), *bridge_socket);
  send_bytes({std::byte{'P'}, std::byte{'M'}}, *bridge_socket);
  auto newer = *run(7).message(StatusMessage{"newer version"});
  newer[4] = std::byte{4};
  send_bytes(newer, *bridge_socket);
  send_bytes(std::vector<std::byte>(bridge::bridge_datagram_limit + 100, std::byte{'P'}), *bridge_socket);
  // the same datagram twice, as a recording sent again
  const auto once = *run(7).message(StatusMessage{"once"});
  send_bytes(once, *bridge_socket);
  send_bytes(once, *bridge_socket);
  send(7, StatusMessage{"the real one"});
  EXPECT_EQ(next(), "status: Another MSFS bridge is sending from " + bridge_address() + "; ignored.")
      << "named once, for its hello";
  EXPECT_EQ(next(), "status: once");
  EXPECT_EQ(next(), "status: the real one");
  EXPECT_EQ(link->malformed_datagrams(), 3u);
  EXPECT_EQ(link->refused_datagrams(), 3u) << "the stale, the unannounced, the one sent again";
}

TEST_F(BridgeLinkTest, TheFirstRunHeardKeepsTheFlightUntilItFallsSilent) {
  // a stranger on this computer says hello before the pilot's bridge starts
  start_link({.silence = 300ms, .receive_timeout = 10ms});
  UdpSocket pilots = loopback_socket();
  connect(66);
  send(66, StatusMessage{"stranger"});
  EXPECT_EQ(next(), "status: stranger");
  // the pilot's bridge, heard while the stranger sends, is not answered and takes nothing
  for (int i = 0; i < 3; ++i) {
    send_bytes(run(7).hello(), pilots);
    send(66, StatusMessage{"stranger again"});
  }
  const std::string named = "status: Another MSFS bridge is sending from " +
                            pilots.local_endpoint().value_or(Ipv4Endpoint{}).to_string() + "; ignored.";
  EXPECT_EQ(next(), named);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), "status: stranger again");
  std::array<std::byte, 256> answer{};
  EXPECT_FALSE(pilots.recv_from(answer)) << "no challenge for a run not followed";
  // once the one heard is silent for the silence limit, a new run's hello takes over
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");
  connect(7, &pilots);
  send_bytes(*run(7).message(SampleMessage{cruise(200.0)}), pilots);
  EXPECT_EQ(next(), "sample");
  // and the stranger coming back is named again, once, for this run
  send(66, StatusMessage{"stranger"});
  send(66, StatusMessage{"stranger"});
  send_bytes(*run(7).message(StatusMessage{"pilot's"}), pilots);
  EXPECT_EQ(next(), "status: Another MSFS bridge is sending from " + bridge_address() + "; ignored.");
  EXPECT_EQ(next(), "status: pilot's");
}

// What a bridge sent to one run of the link is worthless to the next: the
// session key holds the challenge each run draws afresh.
TEST_F(BridgeLinkTest, ARecordingOfTheBridgeIsRefusedByTheNextRunOfTheLink) {
  for (const std::string_view code : {std::string_view{}, std::string_view{"K7QM-3XPD"}}) {
    SCOPED_TRACE(code.empty() ? "on this computer" : "paired");
    runs.clear();
    start_link({.receive_timeout = 10ms}, "127.0.0.1", std::string(code));
    std::vector<std::vector<std::byte>> recording{run(7, code).hello()};
    ASSERT_TRUE(handshake(7, *bridge_socket, code));
    for (int i = 0; i < 5; ++i)
      recording.push_back(*run(7, code).message(SampleMessage{cruise(wall_clock_seconds())}));
    recording.push_back(*run(7, code).message(StatusMessage{"recorded"}));
    for (const auto& datagram : recording) send_bytes(datagram, *bridge_socket);
    EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(next(), "sample");
    EXPECT_EQ(next(), "status: recorded");

    // the next run of the link, on the same port (once the last one let go), with the same code
    stop_link();
    start_link({.receive_timeout = 10ms}, "127.0.0.1", std::string(code));
    // played until the link answers its hello, which shows it listens
    std::array<std::byte, 256> answer{};
    bool answered = false;
    for (int tries = 0; tries < 50 && !answered; ++tries) {
      for (const auto& datagram : recording) send_bytes(datagram, *bridge_socket);
      answered = bridge_socket->recv_from(answer).has_value();
    }
    ASSERT_TRUE(answered);
    while (bridge_socket->recv_from(answer)) {
    }
    // the live bridge still flies: it takes the new challenge
    ASSERT_TRUE(handshake(7, *bridge_socket, code));
    send(7, StatusMessage{"live"});
    EXPECT_EQ(next(), "status: Connected to the MSFS bridge.") << "nothing of the recording came first";
    EXPECT_EQ(next(), "status: live");
    EXPECT_GE(link->refused_datagrams(), recording.size() - 1) << "every recorded message refused";
    stop_link();
  }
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
  // a hello of the first format (its 16-byte header only), and one of the second,
  // which sends one way and never hears the challenge
  std::vector<std::byte> first_format = run(7).hello();
  first_format.resize(16);
  first_format[4] = std::byte{1};
  std::vector<std::byte> second_format = run(7).hello();
  second_format[4] = std::byte{2};
  for (const auto& old_hello : {first_format, second_format}) {
    start_link({.receive_timeout = 10ms});
    EXPECT_EQ(first_answer_to(old_hello),
              "status: The MSFS bridge is too old for this Pelmora: update pelmora-msfs-bridge.exe.");
    for (int i = 0; i < 3; ++i) send_bytes(old_hello, *bridge_socket);
    EXPECT_EQ(next(300ms), "nothing") << "said once";
    stop_link();
  }
}

// A code given for a bridge on this computer asks for it as a bridge on another
// computer is asked, so this runs on loopback.
TEST_F(BridgeLinkTest, WithAPairingCodeOnlyItsDatagramsAreHeard) {
  constexpr std::string_view code = "K7QM-3XPD";
  start_link({}, "127.0.0.1", "k7qm 3xpd");
  connect(7, nullptr, code);
  auto& paired = run(7);
  const auto status = *paired.message(StatusMessage{"with the code"});
  send_bytes(status, *bridge_socket);
  EXPECT_EQ(next(), "status: with the code");
  // sent again, as a recording would be: dropped
  send_bytes(status, *bridge_socket);
  // overtaken by one later, but within the window: still heard
  const auto earlier = *paired.message(StatusMessage{"overtaken"});
  send_bytes(*paired.message(StatusMessage{"overtaking"}), *bridge_socket);
  send_bytes(earlier, *bridge_socket);
  EXPECT_EQ(next(), "status: overtaking");
  EXPECT_EQ(next(), "status: overtaken");
  // forged in the run's name: a message under another key, hellos without the
  // code and with another one
  bridge::DatagramSealer forged(7);
  forged.set_session_key(forged_key());
  for (int i = 0; i < 100; ++i) (void)forged.hello();  // numbers ahead of the run's
  send_bytes(*forged.message(StatusMessage{"forged"}), *bridge_socket);
  send_bytes(forged.hello(), *bridge_socket);
  const auto other_secret = bridge::pairing_secret("ABCDEFGH");
  bridge::DatagramSealer other(7, bridge::run_key(*other_secret, 7));
  for (int i = 0; i < 200; ++i) (void)other.hello();
  send_bytes(other.hello(), *bridge_socket);
  send_bytes(*paired.message(StatusMessage{"the paired bridge goes on"}), *bridge_socket);
  EXPECT_EQ(next(),
            "status: Datagrams from " + bridge_address() +
                " that don't carry the pairing code are ignored; the MSFS bridge paired with it goes on.")
      << "said once, and nothing of another code while the code is plainly right";
  EXPECT_EQ(next(), "status: the paired bridge goes on");
  EXPECT_EQ(link->refused_datagrams(), 4u);
}

TEST_F(BridgeLinkTest, BeforeABridgeIsHeardAMissingOrOtherCodeIsSaidAsItIs) {
  start_link({}, "127.0.0.1", "K7QM-3XPD");
  EXPECT_EQ(first_answer_to(run(7).hello()),
            "status: The MSFS bridge at " + bridge_address() + " sends without a pairing code; ignored.");
  EXPECT_EQ(
      first_answer_to(run(8, "ABCD-EFGH").hello()),
      "status: What " + bridge_address() +
          " sends doesn't carry this pairing code, so it is ignored. If the MSFS bridge runs there, type "
          "the code it shows into Pelmora.");
  for (int i = 0; i < 3; ++i) send_bytes(run(8, "ABCD-EFGH").hello(), *bridge_socket);
  EXPECT_EQ(next(300ms), "nothing") << "each said once";
}

TEST_F(BridgeLinkTest, APairedBridgeWhoseClockIsFarFromThisOneIsRefusedWithOneLine) {
  constexpr std::string_view code = "K7QM-3XPD";
  start_link({}, "127.0.0.1", std::string(code));
  connect(7, nullptr, code);
  const double now = wall_clock_seconds();
  for (const double t : {now - 7200.0, now - 7199.8}) send(7, SampleMessage{cruise(t)});
  send(7, SampleMessage{cruise(now + 1.0)});
  EXPECT_EQ(next(),
            "status: The MSFS bridge's clock is 120 minutes away from this computer's, so its samples are "
            "ignored: set the clocks of both computers right.");
  EXPECT_EQ(next(), "sample") << "one in step with the clock here";
}

TEST_F(BridgeLinkTest, ABridgeAskingForACodeIsNamedWhenNoneIsGiven) {
  start_link();
  bridge::BridgeRun& paired = run(7, "K7QM-3XPD");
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
  ASSERT_TRUE(other->set_receive_timeout(100ms));
  start_link({}, "127.0.0.2");
  for (int i = 0; i < 5; ++i) send_bytes(run(1).hello(), *bridge_socket);
  std::array<std::byte, 256> answer{};
  EXPECT_FALSE(bridge_socket->recv_from(answer)) << "this computer's bridge isn't answered";
  connect(2, &*other);
  send_bytes(*run(2).message(StatusMessage{"second PC"}), *other);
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

// A bridge that lost the network for a while, with nothing but hellos to send
// (MSFS not running): the run that took the challenge before is itself again.
TEST_F(BridgeLinkTest, ARunHeardBeforeIsBackWithItsNextHello) {
  start_link({.silence = 100ms, .receive_timeout = 10ms});
  connect(7);
  const auto before_the_loss = run(7).hello();
  send_bytes(before_the_loss, *bridge_socket);
  EXPECT_EQ(next(), "status: Lost the MSFS bridge, waiting…");
  send_bytes(before_the_loss, *bridge_socket);
  send_bytes(run(7).hello(), *bridge_socket);
  EXPECT_EQ(next(), "status: Connected to the MSFS bridge.");
  EXPECT_EQ(link->refused_datagrams(), 1u) << "the hello sent again is no sign of it";
}

TEST_F(BridgeLinkTest, ABridgeThatDoesntTakeTheAnswerIsToldOnce) {
  start_link();
  // hellos as a bridge sends them, while its firewall keeps the answers out
  std::string said = first_answer_to(run(7).hello());
  for (int i = 0; i < 10 && said == "nothing"; ++i) {
    send_bytes(run(7).hello(), *bridge_socket);
    said = next(100ms);
  }
  EXPECT_EQ(said,
            "status: The MSFS bridge at " + bridge_address() +
                " says hello but doesn't take Pelmora's answer: check that its PC lets in UDP from port " +
                std::to_string(port) + " of this computer.");
  for (int i = 0; i < 5; ++i) send_bytes(run(7).hello(), *bridge_socket);
  EXPECT_EQ(next(300ms), "nothing") << "said once";
}

TEST_F(BridgeLinkTest, AFloodIsBoundedPerWindow) {
  // a window no test run outlasts, so exactly the limit comes through
  start_link({.flood_window = 1h, .messages_per_window = 6});
  connect(7);
  for (int i = 0; i < 50; ++i) send(7, SampleMessage{cruise(i)});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(next(), "sample") << "the status that connected took one";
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
