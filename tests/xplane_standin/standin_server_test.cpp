// The stand-in's serving loop on a real UDP socket: subscriptions, replies from its
// own send port at each subscription's rate, the cancellation, refusing incoming
// data, and the flight clock that only runs while someone listens.
#include "xplane/standin_server.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <variant>

#include "core/channel.hpp"
#include "core/geo.hpp"
#include "sim/xplane/beacon.hpp"
#include "sim/xplane/rref.hpp"
#include "sim/xplane/xplane_link.hpp"

namespace pelmora::tools {
namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = 5s;
constexpr StandinTimings fast{.reply_interval = 50ms, .poll = 20ms};

// A subscriber's own choice of paths and indices.
const std::map<std::int32_t, std::string> some_datarefs = {
    {100, "sim/flightmodel/position/latitude"},      {101, "sim/flightmodel/position/elevation"},
    {102, "sim/flightmodel/position/y_agl"},         {103, "sim/flightmodel/controls/parkbrake"},
    {104, "sim/flightmodel/engine/ENGN_running[0]"},
};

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
  void SetUp() override { serve({}); }

  void serve(StandinOptions options, double hold_parked_s = 5.0) {
    TearDown();
    stop = false;
    auto peer = XPlanePeer::open();
    ASSERT_TRUE(peer) << peer.error().text();
    server = std::make_unique<StandinServer>(std::move(*peer), FlightScript(quick_profile(), hold_parked_s),
                                             fast, options);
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
    for (const auto& [index, path] : some_datarefs) request(frequency, index, path);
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
    EXPECT_EQ(received->from, (Ipv4Endpoint{{127, 0, 0, 1}, server->send_port()}));
    return decode_pairs(std::span(buffer.data(), received->size));
  }

  std::unique_ptr<StandinServer> server;
  std::atomic<bool> stop{false};
  std::thread thread;
  Receiver<StandinEvent> events;
  std::unique_ptr<UdpSocket> client;
  std::uint64_t replies_received = 0;
};

TEST_F(StandinServerTest, AnswersUnderTheSubscribersOwnIndicesFromItsOwnSendPort) {
  ASSERT_NE(server->send_port(), server->port());
  request(5, 100, "sim/flightmodel/position/latitude");
  request(5, 101, "sim/flightmodel/position/elevation");
  request(5, 7, "sim/cockpit2/controls/parking_brake_ratio");
  request(5, 102, "sim/no/such/dataref");
  const auto replaced = next_event(StandinEvent::Kind::ReplacedDataref);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(event_text(*replaced),
            "WARNING: " + replaced->from->to_string() +
                " asked for dataref sim/cockpit2/controls/parking_brake_ratio, which is "
                "marked replaced in X-Plane's dataref list and may go away.");
  const auto unknown = next_event(StandinEvent::Kind::UnknownDataref);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->path, "sim/no/such/dataref");
  const auto subscribed = next_event(StandinEvent::Kind::Subscribed);
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->datarefs, 4u);

  std::optional<std::map<std::int32_t, float>> reply;
  do {
    reply = next_reply(wait_limit);  // an early reply may predate the last request
    ASSERT_TRUE(reply);
  } while (reply->size() < 4);
  EXPECT_EQ(reply->size(), 4u);
  EXPECT_NEAR(reply->at(100), 51.4713f, 1e-4);
  EXPECT_NEAR(reply->at(101), 25.0f, 0.1) << "metres";
  EXPECT_EQ(reply->at(7), 1.0f) << "a replaced dataref still answers";
  EXPECT_EQ(reply->at(102), 0.0f) << "an unknown one answers 0";
}

TEST_F(StandinServerTest, EachRateHasItsOwnReplies) {
  request(5, 1, "sim/flightmodel/position/latitude");
  request(5, 2, "sim/flightmodel/controls/parkbrake");
  request(20, 3, "sim/flightmodel/position/vh_ind_fpm");
  request(20, 4, "sim/flightmodel/failures/onground_any");
  ASSERT_TRUE(next_event(StandinEvent::Kind::Subscribed));
  int slow = 0;
  int fast_replies = 0;
  while (slow < 4) {
    const auto reply = next_reply(wait_limit);
    ASSERT_TRUE(reply);
    if (reply->size() < 2) continue;  // one that predates the last request
    const bool is_fast = reply->contains(3);
    EXPECT_EQ(reply->size(), 2u) << "one datagram per rate, never the two mixed";
    EXPECT_EQ(reply->contains(4), is_fast);
    EXPECT_NE(reply->contains(1), is_fast);
    (is_fast ? fast_replies : slow) += 1;
  }
  EXPECT_GE(fast_replies, 3 * slow - 4) << "twenty a second against five";

  // the same index at another rate moves to that rate's replies
  request(5, 3, "sim/flightmodel/position/vh_ind_fpm");
  for (int i = 0; i < 20; ++i) {
    const auto reply = next_reply(wait_limit);
    ASSERT_TRUE(reply);
    if (reply->contains(4) && reply->size() == 1) return;
  }
  ADD_FAILURE() << "the fast replies never dropped the re-requested index";
}

TEST_F(StandinServerTest, StopsSendingWhenCancelledAndCarriesOnWhereItWas) {
  request_all(5);
  const auto subscribed = next_event(StandinEvent::Kind::Subscribed);
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->datarefs, some_datarefs.size());
  EXPECT_LT(subscribed->elapsed_s, 1.0);
  for (int i = 0; i < 3; ++i) {
    const auto reply = next_reply(wait_limit);
    ASSERT_TRUE(reply);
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

TEST_F(StandinServerTest, ToldToRefuseIncomingDataItAnswersNothing) {
  serve({.accept_incoming = false, .beacon_to = std::nullopt, .replay = std::nullopt});
  request_all(5);
  EXPECT_FALSE(next_reply(10 * fast.reply_interval));
  EXPECT_EQ(events.recv_for(100ms).second, std::nullopt) << "not even a subscription to tell of";
}

TEST_F(StandinServerTest, ToldWhereItAnnouncesItselfWithXPlanesBeaconOnceASecond) {
  auto listener = UdpSocket::bind({{127, 0, 0, 1}, 0});
  ASSERT_TRUE(listener);
  serve({.accept_incoming = true, .beacon_to = listener->local_endpoint().value(), .replay = std::nullopt});
  std::array<std::byte, 2048> buffer{};
  ASSERT_TRUE(listener->set_receive_timeout(wait_limit));
  const auto received = listener->recv_from(buffer);
  ASSERT_TRUE(received);
  const auto beacon = xplane::read_beacon(std::span(buffer.data(), received->size));
  ASSERT_TRUE(beacon);
  EXPECT_TRUE(xplane::is_flying_xplane(*beacon));
  EXPECT_EQ(beacon->port, server->port()) << "the port that takes requests, not the one replies leave from";
  EXPECT_EQ(beacon->computer_name, "X-Plane stand-in");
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

TEST_F(StandinServerTest, HeldAtAPointItAnswersWithTheSameAircraftUntilReleasedThenGoesOn) {
  auto released = std::make_shared<std::atomic<bool>>(false);
  serve({.accept_incoming = true,
         .beacon_to = std::nullopt,
         .hold_at = {HoldPoint::Parked, HoldPoint::Cruise},
         .released = [released](HoldPoint point) { return point == HoldPoint::Parked && released->load(); }},
        0.5);
  const double parked_s = FlightScript(quick_profile(), 0.5).hold_time_s(HoldPoint::Parked);
  request_all(5);
  const auto held = next_event(StandinEvent::Kind::Held);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->hold, HoldPoint::Parked);
  EXPECT_DOUBLE_EQ(held->elapsed_s, parked_s);
  EXPECT_EQ(event_text(*held), "At 0.5 s: holding at parked until released.");

  std::optional<float> latitude;
  for (int i = 0; i < 5; ++i) {
    const auto reply = next_reply(wait_limit);
    ASSERT_TRUE(reply);
    if (reply->size() < some_datarefs.size()) continue;
    EXPECT_EQ(reply->at(103), 1.0f) << "brake set";
    if (latitude) {
      EXPECT_EQ(reply->at(100), *latitude) << "not moving";
    }
    latitude = reply->at(100);
  }
  // a subscriber that goes and comes back finds it still held
  request_all(0);
  ASSERT_TRUE(next_event(StandinEvent::Kind::Cancelled));
  request_all(5);
  const auto back = next_event(StandinEvent::Kind::Subscribed);
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->elapsed_s, parked_s);

  released->store(true);
  const auto let_go = next_event(StandinEvent::Kind::Released);
  ASSERT_TRUE(let_go);
  EXPECT_EQ(let_go->hold, HoldPoint::Parked);
  const auto rolling = next_event(StandinEvent::Kind::Stage);
  ASSERT_TRUE(rolling);
  EXPECT_EQ(rolling->stage, Stage::TakeoffRoll) << "on from where it stopped";
  EXPECT_GE(rolling->elapsed_s, parked_s);
  EXPECT_LT(rolling->elapsed_s, parked_s + 1.0);
}

TEST(FlightClockTest, AHoldStopsTheClockThereUntilLetGo) {
  const StandinClock::time_point t0{};
  FlightClock clock;
  clock.hold_at(10.0);
  clock.start(t0);
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 4s), 4.0);
  EXPECT_FALSE(clock.held(t0 + 4s));
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 60s), 10.0);
  EXPECT_TRUE(clock.held(t0 + 60s));
  clock.stop(t0 + 61s);
  clock.start(t0 + 70s);
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 80s), 10.0) << "still held after a pause";
  clock.let_go(t0 + 90s);
  EXPECT_FALSE(clock.held(t0 + 90s));
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 92s), 12.0);
  clock.stop(t0 + 93s);
  clock.let_go(t0 + 95s);
  EXPECT_DOUBLE_EQ(clock.elapsed_s(t0 + 99s), 13.0) << "let go while stopped, it waits for the next start";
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

// X-Plane's replay as the link sees it: sim/time/is_in_replay reads 1 while the
// aircraft shows the recording, and the flight's time waits; then the flight goes
// on from where it was.
TEST_F(StandinServerTest, AReplayShowsTheRecordingWhileTheFlightWaits) {
  serve({.accept_incoming = true, .beacon_to = std::nullopt, .replay = ReplayAt{.at_s = 1.0, .for_s = 0.6}});
  request(20, 1, "sim/time/is_in_replay");
  request(20, 2, "sim/time/total_flight_time_sec");
  ASSERT_TRUE(next_event(StandinEvent::Kind::Replay));
  std::optional<float> frozen_at;
  for (;;) {
    const auto reply = next_reply(wait_limit);
    ASSERT_TRUE(reply);
    if (!reply->contains(1) || !reply->contains(2)) continue;
    if (reply->at(1) == 0.0f) {
      if (!frozen_at) continue;  // sent before the replay began
      EXPECT_GE(reply->at(2), *frozen_at);
      if (reply->at(2) > *frozen_at) break;  // the flight goes on
      continue;
    }
    if (!frozen_at) frozen_at = reply->at(2);
    EXPECT_GE(*frozen_at, 1.0f);
    EXPECT_EQ(reply->at(2), *frozen_at) << "the flight's time waits";
  }
  EXPECT_TRUE(next_event(StandinEvent::Kind::ReplayOver));
}

// Started again elsewhere, the stand-in's aircraft is parked for good, or flies
// straight and level, from the place it was given.
TEST(StandingAndFlyingStarts, StartWhereTheyAreToldAndStayOrFlyOn) {
  const GeoPoint gate{51.4703, -0.4543};
  const FlightScript parked = FlightScript::parked_at(quick_profile(), {.where = gate, .elevation_ft = 83});
  for (const double t : {0.0, 10.0, 1000.0}) {
    const AircraftState s = parked.state_at(t);
    EXPECT_EQ(s.lat_deg, gate.lat_deg);
    EXPECT_TRUE(s.on_ground && s.parking_brake);
    EXPECT_FALSE(s.engine_running);
    EXPECT_EQ(s.flight_time_s, t);
  }
  const FlightScript flying = FlightScript::flying_at(
      quick_profile(), {.where = gate, .alt_ft = 3000, .heading_deg = 0, .gs_kts = 120}, 600.0);
  const AircraftState after_a_minute = flying.state_at(60.0);
  EXPECT_FALSE(after_a_minute.on_ground);
  EXPECT_EQ(after_a_minute.alt_ft, 3000.0);
  EXPECT_NEAR(great_circle_nm(gate.lat_deg, gate.lon_deg, after_a_minute.lat_deg, after_a_minute.lon_deg),
              2.0, 0.01);
}

}  // namespace
}  // namespace pelmora::tools
