// The stand-in's serving loop on a real UDP socket: subscriptions, replies, the
// cancellation, and the flight clock that only runs while someone listens.
#include "xplane/standin_server.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <thread>
#include <variant>

#include "core/channel.hpp"
#include "sim/xplane/rref.hpp"
#include "sim/xplane/xplane_link.hpp"

namespace pelmora::tools {
namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = 5s;
constexpr StandinTimings fast{.reply_interval = 50ms, .poll = 20ms};

std::map<std::int32_t, float> decode_pairs(std::span<const std::byte> datagram) {
  std::map<std::int32_t, float> pairs;
  for (std::size_t at = 5; at + 8 <= datagram.size(); at += 8) {
    std::int32_t index = 0;
    float value = 0.0f;
    std::memcpy(&index, datagram.data() + at, 4);  // the test machine is little-endian
    std::memcpy(&value, datagram.data() + at + 4, 4);
    pairs[index] = value;
  }
  return pairs;
}

class StandinServerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto peer = XPlanePeer::open();
    ASSERT_TRUE(peer) << peer.error().text();
    server = std::make_unique<StandinServer>(std::move(*peer), FlightScript(quick_profile(), 5.0), fast);
    auto [tx, rx] = make_channel<StandinEvent>();
    events = std::move(rx);
    thread = std::thread([this, tx = std::move(tx)] {
      server->run(stop, [&tx](const StandinEvent& event) { tx.send(event); });
    });
    auto socket = UdpSocket::bind({{127, 0, 0, 1}, 0});
    ASSERT_TRUE(socket) << socket.error().text();
    client = std::make_unique<UdpSocket>(std::move(*socket));
  }

  void TearDown() override {
    stop = true;
    if (thread.joinable()) thread.join();
  }

  Ipv4Endpoint server_address() const { return {{127, 0, 0, 1}, server->port()}; }

  void request(std::int32_t frequency, std::int32_t index, std::string_view path) {
    const auto bytes = xplane::build_rref_request(frequency, index, path);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(client->send_to(*bytes, server_address()));
  }

  void request_all(std::int32_t frequency) {
    for (const auto& bytes : xplane::build_subscription(frequency))
      ASSERT_TRUE(client->send_to(bytes, server_address()));
  }

  // The next event of `kind`, skipping the flight's progress.
  std::optional<StandinEvent> next_event(StandinEvent::Kind kind) {
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    for (;;) {
      auto [status, event] = events.recv_until(deadline);
      if (!event) return std::nullopt;
      if (event->kind == kind) return event;
    }
  }

  std::optional<std::map<std::int32_t, float>> next_reply(std::chrono::milliseconds timeout) {
    std::array<std::byte, 2048> buffer{};
    if (!client->set_receive_timeout(timeout)) return std::nullopt;
    const auto received = client->recv_from(buffer);
    if (!received) return std::nullopt;
    ++replies_received;
    EXPECT_EQ(std::memcmp(buffer.data(), "RREF", 4), 0);
    return decode_pairs(std::span(buffer.data(), received->size));
  }

  std::unique_ptr<StandinServer> server;
  std::atomic<bool> stop{false};
  std::thread thread;
  Receiver<StandinEvent> events;
  std::unique_ptr<UdpSocket> client;
  std::uint64_t replies_received = 0;
};

TEST_F(StandinServerTest, AnswersTheDatarefsAskedForUnderTheSubscribersOwnIndices) {
  request(5, 100, "sim/flightmodel/position/latitude");
  request(5, 101, "sim/flightmodel/position/elevation");
  request(5, 7, "sim/cockpit2/controls/parking_brake_ratio");
  request(5, 102, "sim/no/such/dataref");
  const auto subscribed = next_event(StandinEvent::Kind::Subscribed);
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->datarefs, 3u);

  std::optional<std::map<std::int32_t, float>> reply;
  do {
    reply = next_reply(wait_limit);  // an early reply may predate the last request
    ASSERT_TRUE(reply);
  } while (reply->size() < 3);
  EXPECT_EQ(reply->size(), 3u);
  EXPECT_NEAR(reply->at(100), 51.4713f, 1e-4);
  EXPECT_NEAR(reply->at(101), 25.0f, 0.1);
  EXPECT_EQ(reply->at(7), 1.0f);
}

TEST_F(StandinServerTest, StopsSendingWhenCancelledAndCarriesOnWhereItWas) {
  request_all(5);
  const auto subscribed = next_event(StandinEvent::Kind::Subscribed);
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->datarefs, 19u);
  EXPECT_LT(subscribed->elapsed_s, 1.0);
  for (int i = 0; i < 3; ++i) {
    const auto reply = next_reply(wait_limit);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 19u);
  }

  request_all(0);
  const auto cancelled = next_event(StandinEvent::Kind::Cancelled);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->datarefs, 0u);
  // what was sent before the cancellation is still queued; nothing follows it
  while (next_reply(4 * fast.reply_interval)) {
  }
  EXPECT_EQ(replies_received, cancelled->replies_sent);

  request_all(5);
  const auto resumed = next_event(StandinEvent::Kind::Subscribed);
  ASSERT_TRUE(resumed);
  EXPECT_GE(resumed->elapsed_s, cancelled->elapsed_s);
  EXPECT_LT(resumed->elapsed_s, cancelled->elapsed_s + 1.0);
  EXPECT_TRUE(next_reply(wait_limit));
}

TEST_F(StandinServerTest, AnXPlaneLinkReadsTheParkedAircraftAndCancelsOnStop) {
  auto [tx, rx] = make_channel<LinkMessage>();
  XPlaneLink link("127.0.0.1", server->port());
  link.start(std::move(tx));

  std::optional<FlightSample> sample;
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  while (!sample) {
    auto [status, message] = rx.recv_until(deadline);
    ASSERT_TRUE(message) << "no sample from the stand-in";
    if (const auto* m = std::get_if<SampleMessage>(&*message)) sample = m->sample;
  }
  EXPECT_NEAR(sample->lat, 51.4713, 1e-4);
  EXPECT_NEAR(sample->lon, -0.4530, 1e-4);
  EXPECT_NEAR(sample->alt_ft, 82.0, 0.5);
  EXPECT_TRUE(sample->on_ground);
  EXPECT_TRUE(sample->parking_brake);
  EXPECT_TRUE(sample->engine_running);
  EXPECT_EQ(sample->gs_kts, 0.0);

  link.stop();
  EXPECT_TRUE(next_event(StandinEvent::Kind::Cancelled));
}

TEST(FlightClockTest, RunsOnlyWhileSubscribedAndRestartsOnlyAnEndedFlight) {
  const FlightScript script(quick_profile(), 5.0);
  const StandinClock::time_point t0{};
  FlightClock clock;
  EXPECT_EQ(clock.elapsed_s(t0), 0.0);
  clock.start(t0);
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 2s), 2.0);
  clock.stop(t0 + 3s);
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 60s), 3.0);
  clock.start(t0 + 60s);
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 61s), 4.0);
  clock.reset();
  EXPECT_FALSE(clock.running());
  EXPECT_EQ(clock.elapsed_s(t0 + 62s), 0.0);

  EXPECT_EQ(resume_at_s(4.0, script), 4.0);
  EXPECT_EQ(resume_at_s(script.duration_s() - 0.1, script), script.duration_s() - 0.1);
  EXPECT_EQ(resume_at_s(script.duration_s(), script), 0.0);
  EXPECT_EQ(resume_at_s(script.duration_s() + 100.0, script), 0.0);
}

}  // namespace
}  // namespace pelmora::tools
