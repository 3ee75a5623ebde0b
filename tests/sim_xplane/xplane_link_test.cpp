// The X-Plane link against a stand-in X-Plane on 127.0.0.1.
#include "sim/xplane/xplane_link.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

#include "xplane/xplane_peer.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using tools::IndexValue;
using tools::XPlanePeer;

constexpr auto wait_limit = 5s;

// The wire format written out by hand, independent of the link's encoder.
const char* const expected_paths[19] = {
    "sim/flightmodel/position/latitude",
    "sim/flightmodel/position/longitude",
    "sim/flightmodel/position/elevation",
    "sim/flightmodel/position/groundspeed",
    "sim/flightmodel/position/indicated_airspeed",
    "sim/flightmodel/position/vh_ind_fpm",
    "sim/flightmodel/position/true_psi",
    "sim/flightmodel/position/true_theta",
    "sim/flightmodel/failures/onground_any",
    "sim/flightmodel2/misc/gforce_normal",
    "sim/flightmodel/weight/m_fuel_total",
    "sim/time/sim_speed",
    "sim/time/ground_speed",
    "sim/flightmodel/failures/over_vne",
    "sim/cockpit2/annunciators/stall_warning",
    "sim/flightmodel2/misc/has_crashed",
    "sim/cockpit2/controls/parking_brake_ratio",
    "sim/flightmodel/engine/ENGN_running[0]",
    "sim/time/paused",
};

std::vector<std::byte> expected_request(std::int32_t frequency, std::int32_t index) {
  std::vector<std::byte> bytes(413, std::byte{0});
  std::memcpy(bytes.data(), "RREF", 4);
  std::memcpy(bytes.data() + 5, &frequency, 4);  // the test machine is little-endian
  std::memcpy(bytes.data() + 9, &index, 4);
  std::memcpy(bytes.data() + 13, expected_paths[index], std::strlen(expected_paths[index]));
  return bytes;
}

// A cruising aircraft with every dataref distinct; the flags mix on and off.
const std::vector<IndexValue> cruise = {
    {0, 47.25f}, {1, -122.5f}, {2, 1000.0f}, {3, 10.0f}, {4, 140.5f}, {5, -512.0f}, {6, 271.25f},
    {7, 2.5f},   {8, 1.0f},    {9, 1.25f},   {10, 3500}, {11, 1.0f},  {12, 4.0f},   {13, 0.0f},
    {14, 1.0f},  {15, 0.75f},  {16, 0.5f},   {17, 1.0f}, {18, 0.0f},
};

std::vector<IndexValue> pairs(std::int32_t first, std::int32_t end) {
  return {cruise.begin() + first, cruise.begin() + end};
}

class XPlaneLinkTest : public testing::Test {
 protected:
  XPlaneLinkTest() { std::tie(tx, rx) = make_channel<LinkMessage>(); }

  void SetUp() override {
    auto opened = XPlanePeer::open();
    ASSERT_TRUE(opened) << opened.error().text();
    peer = std::make_unique<XPlanePeer>(std::move(*opened));
  }

  std::string looking_text() const {
    return "status: Looking for X-Plane at 127.0.0.1:" + std::to_string(peer->port()) + "…";
  }

  // Starts a link aimed at the stand-in and takes its first subscription.
  void start_link(XPlaneTimings timings = {}) {
    link = std::make_unique<XPlaneLink>("127.0.0.1", peer->port(), timings);
    link->start(std::move(tx));
    EXPECT_EQ(next(), looking_text());
    expect_subscription(5);
  }

  void expect_subscription(std::int32_t frequency) {
    const auto requests = peer->receive_requests(19, wait_limit);
    ASSERT_EQ(requests.size(), 19u);
    for (std::int32_t i = 0; i < 19; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(requests[i].bytes, expected_request(frequency, i));
      EXPECT_EQ(requests[i].from, requests[0].from);
    }
  }

  // The next message in short form: "status: …", "sample", "closed" or "nothing".
  std::string next() {
    auto [status, message] = rx.recv_for(wait_limit);
    if (status == RecvStatus::Closed) return "closed";
    if (!message) return "nothing";
    last_sample.reset();
    return std::visit(
        [&](const auto& m) -> std::string {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, SampleMessage>) {
            last_sample = m.sample;
            return "sample";
          } else if constexpr (std::is_same_v<M, StatusMessage>) {
            return "status: " + m.text;
          } else {
            return "title: " + m.title;
          }
        },
        *message);
  }

  void send(const std::vector<IndexValue>& values) { ASSERT_TRUE(peer->send_values(values)); }

  std::unique_ptr<XPlanePeer> peer;
  LinkSender tx;
  LinkReceiver rx;
  std::unique_ptr<XPlaneLink> link;
  std::optional<FlightSample> last_sample;
};

TEST_F(XPlaneLinkTest, SubscribesToEveryDatarefAndCancelsOnStop) {
  start_link();
  link->stop();
  expect_subscription(0);
  EXPECT_EQ(peer->requests().front().from, peer->requests().back().from);
}

TEST_F(XPlaneLinkTest, DestroyingTheLinkCancelsAndEndsTheWorker) {
  start_link();
  link.reset();
  expect_subscription(0);
  EXPECT_EQ(next(), "closed");
}

TEST_F(XPlaneLinkTest, ConvertsEveryField) {
  start_link();
  const double before = wall_clock_seconds();
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  ASSERT_EQ(next(), "sample");
  const FlightSample& s = *last_sample;
  EXPECT_GE(s.t, before);
  EXPECT_LE(s.t, wall_clock_seconds());
  EXPECT_EQ(s.lat, 47.25);
  EXPECT_EQ(s.lon, -122.5);
  EXPECT_DOUBLE_EQ(s.alt_ft, 3280.84);
  EXPECT_DOUBLE_EQ(s.gs_kts, 19.43844);
  EXPECT_EQ(s.ias_kts, 140.5);
  EXPECT_EQ(s.vs_fpm, -512.0);
  EXPECT_EQ(s.hdg, 271.25);
  EXPECT_EQ(s.pitch, 2.5);
  EXPECT_EQ(s.g, 1.25);
  EXPECT_EQ(s.fuel_kg, 3500.0);
  EXPECT_EQ(s.sim_rate, 4.0);
  EXPECT_TRUE(s.on_ground);
  EXPECT_FALSE(s.slew);
  EXPECT_FALSE(s.overspeed);
  EXPECT_TRUE(s.stall);
  EXPECT_TRUE(s.crashed);
  EXPECT_FALSE(s.parking_brake);
  EXPECT_TRUE(s.engine_running);
  EXPECT_FALSE(s.touchdown_fpm);
}

TEST_F(XPlaneLinkTest, SamplesStartWithTheSeventeenthTableIndex) {
  start_link();
  // sixteen table indices plus indices the link has no use for: a sign of life only
  auto first = pairs(0, 16);
  for (std::int32_t foreign : {19, 20, 21, 22, 1000, -5}) first.push_back({foreign, 1.0f});
  send(first);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  send({{16, 1.0f}});
  ASSERT_EQ(next(), "sample");
  EXPECT_TRUE(last_sample->parking_brake) << "the sample comes from the datagram with the seventeenth index";
  EXPECT_EQ(last_sample->g, 1.25);
  EXPECT_FALSE(last_sample->engine_running) << "index 17 has not arrived yet";
}

TEST_F(XPlaneLinkTest, PausedSimulatorStaysConnectedWithoutSamples) {
  start_link();
  auto paused = cruise;
  paused[18].value = 1.0f;
  send(paused);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  send({{18, std::numeric_limits<float>::quiet_NaN()}});
  send({{18, 0.0f}, {4, 99.0f}});
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->ias_kts, 99.0);
}

TEST_F(XPlaneLinkTest, ShortForeignAndOversizedDatagramsAreDropped) {
  start_link();
  ASSERT_TRUE(peer->send_raw(std::as_bytes(std::span("RRE", 3))));
  auto foreign = XPlanePeer::encode_reply(cruise);
  std::memcpy(foreign.data(), "DATA", 4);
  ASSERT_TRUE(peer->send_raw(foreign));
  std::vector<IndexValue> elsewhere = cruise;
  for (IndexValue& pair : elsewhere) pair.value += 1000.0f;
  elsewhere[18].value = 0.0f;  // running, so taking it would send a sample at once
  auto oversized = XPlanePeer::encode_reply(elsewhere);
  oversized.resize(2049, std::byte{0});
  ASSERT_TRUE(peer->send_raw(oversized));

  // a sign of life of 12 bytes: a partial pair is not a value
  auto sign_of_life = XPlanePeer::encode_reply(pairs(16, 17));
  sign_of_life.resize(12);
  ASSERT_TRUE(peer->send_raw(sign_of_life));
  EXPECT_EQ(next(), "status: Connected to X-Plane.");

  // three pairs with five bytes after them store three values
  auto three_and_tail = XPlanePeer::encode_reply(pairs(0, 3));
  three_and_tail.resize(three_and_tail.size() + 5, std::byte{0x42});
  ASSERT_TRUE(peer->send_raw(three_and_tail));
  send(pairs(3, 16));
  send(pairs(17, 18));
  ASSERT_EQ(next(), "sample");
  EXPECT_TRUE(last_sample->engine_running) << "the sample comes from the datagram with the seventeenth index";
  EXPECT_EQ(last_sample->lat, 47.25);
  EXPECT_DOUBLE_EQ(last_sample->alt_ft, 3280.84);
}

TEST_F(XPlaneLinkTest, SilenceReportsOneLossThenResubscribesUntilXPlaneAnswers) {
  const XPlaneTimings fast{.silence = 150ms, .resubscribe = 50ms, .receive_timeout = 10ms};
  start_link(fast);
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(next(), "sample");
  // drop repeats sent before the first answer
  peer->receive_requests(1000, 1ms);

  EXPECT_EQ(next(), "status: Lost X-Plane, reconnecting…");
  expect_subscription(5);
  expect_subscription(5);
  send({{4, 180.0f}});
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  ASSERT_EQ(next(), "sample") << "values from before the loss still count";
  EXPECT_EQ(last_sample->ias_kts, 180.0);
  EXPECT_EQ(last_sample->lat, 47.25);
}

TEST_F(XPlaneLinkTest, UnreachableHostsReportAndStartNothing) {
  struct Case {
    std::string host;
    std::string shown;
  };
  const Case cases[] = {
      {"no-such-host.invalid", "no-such-host.invalid"},
      {"::1", "::1"},
      {"  fe80::1  ", "fe80::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    auto [sender, receiver] = make_channel<LinkMessage>();
    XPlaneLink unreachable(c.host, peer->port());
    unreachable.start(std::move(sender));
    auto [status, message] = receiver.recv_for(wait_limit);
    ASSERT_TRUE(message);
    EXPECT_EQ(std::get<StatusMessage>(*message).text, "Can't find the X-Plane PC \"" + c.shown + "\".");
    EXPECT_EQ(receiver.recv_for(wait_limit).first, RecvStatus::Closed) << "no worker holds the channel";
  }
}

TEST_F(XPlaneLinkTest, BlankHostMeansThisComputer) {
  for (const char* host : {"", "   ", " \t\n"}) {
    SCOPED_TRACE(testing::PrintToString(host));
    XPlaneLink blank(host, peer->port());
    EXPECT_EQ(blank.host(), "127.0.0.1");
  }
  link = std::make_unique<XPlaneLink>("  ", peer->port());
  link->start(std::move(tx));
  EXPECT_EQ(next(), looking_text());
  expect_subscription(5);
}

TEST_F(XPlaneLinkTest, SecondStartIsIgnoredAndReleasesItsSender) {
  start_link();
  auto [sender, receiver] = make_channel<LinkMessage>();
  link->start(std::move(sender));
  EXPECT_EQ(receiver.recv_for(wait_limit).first, RecvStatus::Closed);
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(next(), "sample");
}

TEST_F(XPlaneLinkTest, StopEndsTheWorkerWithinAboutOneReceiveTimeout) {
  start_link();
  const auto stopped_at = std::chrono::steady_clock::now();
  link->stop();
  EXPECT_EQ(next(), "closed");
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 1500ms);
}

TEST_F(XPlaneLinkTest, StartAfterStopSubscribesAfresh) {
  start_link();
  link->stop();
  expect_subscription(0);
  auto [sender, receiver] = make_channel<LinkMessage>();
  rx = std::move(receiver);
  link->start(std::move(sender));
  EXPECT_EQ(next(), looking_text());
  expect_subscription(5);
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(next(), "sample");
}

TEST_F(XPlaneLinkTest, WorkerEndsWhenNobodyReceivesSamples) {
  const XPlaneTimings fast{
      .silence = 50ms, .resubscribe = 20ms, .receive_timeout = 10ms, .min_sample_spacing = 0ms};
  start_link(fast);
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(next(), "sample");
  peer->receive_requests(1000, 1ms);

  rx.close();
  send(cruise);
  // a live worker would call X-Plane lost after 50 ms and ask again every 20 ms
  EXPECT_FALSE(peer->receive_request(500ms));
}

TEST_F(XPlaneLinkTest, RepliesFromAnyoneButTheSubscribedXPlaneAreIgnored) {
  start_link();
  const Ipv4Endpoint link_port = peer->subscriber().value();
  std::vector<IndexValue> spoofed = cruise;
  spoofed[0].value = 10.0f;  // latitude
  spoofed[15].value = 1.0f;  // crashed
  const auto spoof_reply = XPlanePeer::encode_reply(spoofed);

  // another port of this machine, and (where the system lets us bind it) another address
  std::vector<UdpSocket> strangers;
  if (auto s = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0})) strangers.push_back(std::move(*s));
  if (auto s = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 2}, peer->port()}))
    strangers.push_back(std::move(*s));
  ASSERT_FALSE(strangers.empty());
  for (UdpSocket& stranger : strangers) ASSERT_TRUE(stranger.send_to(spoof_reply, link_port));
  EXPECT_EQ(rx.recv_for(300ms).second, std::nullopt) << "a stranger's reply is no sign of X-Plane";

  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->lat, 47.25) << "the stranger's values never reached a sample";
}

TEST_F(XPlaneLinkTest, AFloodOfRepliesGivesNoMoreSamplesThanTheSpacingAllows) {
  const XPlaneTimings timings{.min_sample_spacing = 100ms};
  start_link(timings);
  const auto started = std::chrono::steady_clock::now();
  auto flickering = cruise;
  for (int i = 0; i < 5000; ++i) {
    flickering[8].value = static_cast<float>(i % 2);  // on the ground, in the air, …
    flickering[3].value = static_cast<float>(i % 7);
    ASSERT_TRUE(peer->send_values(flickering));
  }
  EXPECT_EQ(next(), "status: Connected to X-Plane.");

  int samples = 0;
  for (auto [status, message] = rx.recv_for(300ms); message; std::tie(status, message) = rx.recv_for(300ms)) {
    if (std::holds_alternative<SampleMessage>(*message)) ++samples;
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_GE(samples, 1);
  EXPECT_LE(samples, elapsed / timings.min_sample_spacing + 1) << "5000 replies may not make 5000 samples";

  send(cruise);
  ASSERT_EQ(next(), "sample") << "the link still follows X-Plane after the flood";
  EXPECT_EQ(last_sample->ias_kts, 140.5);
}

}  // namespace
}  // namespace pelmora
