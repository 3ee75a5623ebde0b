// The X-Plane link against a stand-in X-Plane on 127.0.0.1.
#include "sim/xplane/xplane_link.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <variant>

#include "xplane/xplane_peer.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using tools::IndexValue;
using tools::XPlanePeer;

constexpr auto wait_limit = 5s;

// The wire format written out by hand, independent of the link's table: every
// path of X-Plane 12's DataRefs.txt the link should ask for, in the order it asks.
const std::vector<std::string> expected_paths = [] {
  std::vector<std::string> paths = {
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
      "sim/flightmodel/controls/parkbrake",
      "sim/time/paused",
      "sim/aircraft/engine/acf_num_engines",
      "sim/flightmodel/position/y_agl",
      "sim/time/is_in_replay",
      "sim/time/total_flight_time_sec",
  };
  for (int engine = 0; engine < 16; ++engine)
    paths.push_back("sim/flightmodel/engine/ENGN_running[" + std::to_string(engine) + "]");
  return paths;
}();
const std::size_t request_count = expected_paths.size();

// What the link should read fast near the ground.
const std::set<std::string> touchdown_paths = {
    "sim/flightmodel/failures/onground_any", "sim/flightmodel/position/vh_ind_fpm",
    "sim/flightmodel/position/elevation",    "sim/flightmodel/position/y_agl",
    "sim/flightmodel/position/true_theta",   "sim/flightmodel2/misc/gforce_normal",
};

std::vector<std::byte> expected_request(std::int32_t frequency, std::int32_t index, const std::string& path) {
  std::vector<std::byte> bytes(413, std::byte{0});
  std::memcpy(bytes.data(), "RREF", 4);
  std::memcpy(bytes.data() + 5, &frequency, 4);  // the test machine is little-endian
  std::memcpy(bytes.data() + 9, &index, 4);
  std::memcpy(bytes.data() + 13, path.data(), path.size());
  return bytes;
}

struct PathValue {
  std::string path;
  float value = 0.0f;
};
using Values = std::vector<PathValue>;

const std::string latitude = "sim/flightmodel/position/latitude";
const std::string elevation = "sim/flightmodel/position/elevation";
const std::string groundspeed = "sim/flightmodel/position/groundspeed";
const std::string ias = "sim/flightmodel/position/indicated_airspeed";
const std::string on_ground = "sim/flightmodel/failures/onground_any";
const std::string crashed = "sim/flightmodel2/misc/has_crashed";
const std::string parkbrake = "sim/flightmodel/controls/parkbrake";
const std::string paused = "sim/time/paused";
const std::string engines = "sim/aircraft/engine/acf_num_engines";
const std::string y_agl = "sim/flightmodel/position/y_agl";
const std::string replay = "sim/time/is_in_replay";
const std::string flight_time = "sim/time/total_flight_time_sec";
std::string engine_running(int engine) {
  return "sim/flightmodel/engine/ENGN_running[" + std::to_string(engine) + "]";
}

// A cruising twin with every dataref distinct; the flags mix on and off, and only
// the second engine runs.
const Values cruise = [] {
  Values v = {
      {latitude, 47.25f},
      {"sim/flightmodel/position/longitude", -122.5f},
      {elevation, 1000.0f},
      {groundspeed, 10.0f},
      {ias, 140.5f},
      {"sim/flightmodel/position/vh_ind_fpm", -512.0f},
      {"sim/flightmodel/position/true_psi", 271.25f},
      {"sim/flightmodel/position/true_theta", 2.5f},
      {on_ground, 1.0f},
      {"sim/flightmodel2/misc/gforce_normal", 1.25f},
      {"sim/flightmodel/weight/m_fuel_total", 3500.0f},
      {"sim/time/sim_speed", 1.0f},
      {"sim/time/ground_speed", 4.0f},
      {"sim/flightmodel/failures/over_vne", 0.0f},
      {"sim/cockpit2/annunciators/stall_warning", 1.0f},
      {crashed, 0.75f},
      {parkbrake, 0.5f},
      {paused, 0.0f},
      {engines, 2.0f},
      {y_agl, 900.0f},
      {replay, 0.0f},
      {flight_time, 1200.0f},
  };
  for (int engine = 0; engine < 16; ++engine)
    v.push_back({engine_running(engine), engine == 1 ? 1.0f : 0.0f});
  return v;
}();

Values without(const Values& values, const std::set<std::string>& left_out) {
  Values kept;
  for (const PathValue& v : values) {
    if (!left_out.contains(v.path)) kept.push_back(v);
  }
  return kept;
}

class XPlaneLinkTest : public testing::Test {
 protected:
  XPlaneLinkTest() { std::tie(tx, rx) = make_channel<LinkMessage>(); }

  void SetUp() override {
    auto opened = XPlanePeer::open();
    ASSERT_TRUE(opened) << opened.error().text();
    peer = std::make_unique<XPlanePeer>(std::move(*opened));
    ASSERT_NE(peer->send_port(), peer->port()) << "replies leave from a port of their own, as X-Plane's do";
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

  // Every dataref once, in the table's order, with consecutive indices from the
  // run's base; remembers each path's index for the replies. The tail of a round
  // sent before (a repeat still on its way) is passed over: a round starts with the
  // table's first path.
  void expect_subscription(std::int32_t frequency) {
    std::vector<tools::RrefRequestSeen> requests;
    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (requests.size() < request_count && std::chrono::steady_clock::now() < deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      for (auto& request : peer->receive_requests(request_count - requests.size(), left)) {
        if (requests.empty() && request.path != expected_paths[0]) continue;
        requests.push_back(std::move(request));
      }
    }
    ASSERT_EQ(requests.size(), request_count);
    const std::int32_t base = requests[0].index;
    for (std::size_t i = 0; i < request_count; ++i) {
      SCOPED_TRACE(expected_paths[i]);
      EXPECT_EQ(requests[i].bytes,
                expected_request(frequency, base + static_cast<std::int32_t>(i), expected_paths[i]));
      EXPECT_EQ(requests[i].from, requests[0].from);
      index_of[requests[i].path] = requests[i].index;
    }
    run_base = base;
  }

  std::vector<IndexValue> indexed(const Values& values) {
    std::vector<IndexValue> pairs;
    for (const PathValue& v : values) {
      EXPECT_TRUE(index_of.contains(v.path)) << v.path;
      pairs.push_back({index_of[v.path], v.value});
    }
    return pairs;
  }

  // The next message in short form: "status: …", "sample", "held", "let go",
  // "closed" or "nothing"; a sample's message is kept.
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
            last_reconnected = m.reconnected;
            return "sample";
          } else if constexpr (std::is_same_v<M, StatusMessage>) {
            return "status: " + m.text;
          } else if constexpr (std::is_same_v<M, HoldMessage>) {
            return m.held ? "held" : "let go";
          } else {
            return "title: " + m.title;
          }
        },
        *message);
  }

  void send(const Values& values) { ASSERT_TRUE(peer->send_values(indexed(values))); }

  std::unique_ptr<XPlanePeer> peer;
  LinkSender tx;
  LinkReceiver rx;
  std::unique_ptr<XPlaneLink> link;
  std::optional<FlightSample> last_sample;
  // Whether that sample was the first since X-Plane answered (again).
  bool last_reconnected = false;
  std::map<std::string, std::int32_t> index_of;
  std::int32_t run_base = 0;
};

TEST_F(XPlaneLinkTest, SubscribesToEveryDatarefAndCancelsOnStop) {
  start_link();
  const std::int32_t subscribed_base = run_base;
  link->stop();
  expect_subscription(0);
  EXPECT_EQ(run_base, subscribed_base) << "the cancel names the indices subscribed";
  EXPECT_EQ(peer->requests().front().from, peer->requests().back().from);
}

TEST_F(XPlaneLinkTest, DestroyingTheLinkCancelsAndEndsTheWorker) {
  start_link();
  link.reset();
  expect_subscription(0);
  EXPECT_EQ(next(), "closed");
}

// Replies as fast as the test sends them each make a sample.
const XPlaneTimings unspaced{.min_sample_spacing = 0ms};

TEST_F(XPlaneLinkTest, ConvertsEveryField) {
  start_link(unspaced);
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
  EXPECT_TRUE(s.engine_running) << "the second engine runs";
  EXPECT_FALSE(s.touchdown_fpm);
  EXPECT_TRUE(last_reconnected) << "nothing before the first sample was seen";
  send(cruise);
  ASSERT_EQ(next(), "sample");
  EXPECT_FALSE(last_reconnected);
}

TEST_F(XPlaneLinkTest, SamplesStartOnceAllButTwoSingleValuesAndTheFirstEngineArrived) {
  start_link();
  // three single values and the first engine missing, plus indices of no use to the
  // link: a sign of life only
  auto first = indexed(without(cruise, {parkbrake, crashed, ias, engine_running(0)}));
  for (std::int32_t foreign :
       {run_base - 1, run_base + static_cast<std::int32_t>(request_count), run_base + 1000, 0, -5})
    first.push_back({foreign, 1.0f});
  ASSERT_TRUE(peer->send_values(first));
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  send({{engine_running(0), 0.0f}});
  EXPECT_EQ(rx.recv_for(200ms).second, std::nullopt) << "still three single values missing";
  send({{parkbrake, 1.0f}});
  ASSERT_EQ(next(), "sample");
  EXPECT_TRUE(last_sample->parking_brake) << "the sample comes from the datagram that completed the values";
  EXPECT_EQ(last_sample->ias_kts, 0.0) << "not arrived yet";
  EXPECT_FALSE(last_sample->crashed);
}

// Paused, or showing a replay (sim/time/is_in_replay), X-Plane still answers and the
// link stays connected, but the flight is held: no samples, and the tracker is told.
// The aircraft a replay showed was the recording's; the flight's first sample after
// it is a new beginning, while a pause leaves the aircraft where it was.
TEST_F(XPlaneLinkTest, APausedOrReplayingSimulatorStaysConnectedWithoutSamples) {
  struct Case {
    std::string_view name;
    const std::string& dataref;
    bool rejoins;
  };
  const Case cases[] = {{"paused", paused, false}, {"in a replay", replay, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::tie(tx, rx) = make_channel<LinkMessage>();
    start_link(unspaced);
    send(cruise);
    EXPECT_EQ(next(), "status: Connected to X-Plane.");
    ASSERT_EQ(next(), "sample");
    send({{c.dataref, 1.0f}, {latitude, 40.0f}});
    EXPECT_EQ(next(), "held");
    send({{c.dataref, std::numeric_limits<float>::quiet_NaN()}});
    send({{c.dataref, 0.0f}, {ias, 99.0f}, {latitude, 47.25f}});
    EXPECT_EQ(next(), "let go");
    ASSERT_EQ(next(), "sample");
    EXPECT_EQ(last_sample->ias_kts, 99.0);
    EXPECT_EQ(last_reconnected, c.rejoins);
    link->stop();
    expect_subscription(0);
    EXPECT_EQ(next(), "closed");
  }
}

// X-Plane's flight time starts again when a flight or situation is loaded: the
// aircraft is wherever that put it.
TEST_F(XPlaneLinkTest, AFlightLoadedWhileConnectedIsANewBeginning) {
  start_link(unspaced);
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  ASSERT_EQ(next(), "sample");
  send({{flight_time, 1260.0f}});
  ASSERT_EQ(next(), "sample");
  EXPECT_FALSE(last_reconnected) << "the flight time went on";
  send({{flight_time, 0.5f}});
  ASSERT_EQ(next(), "sample");
  EXPECT_TRUE(last_reconnected);
  send({{flight_time, 1.0f}});
  ASSERT_EQ(next(), "sample");
  EXPECT_FALSE(last_reconnected);
}

TEST_F(XPlaneLinkTest, ShortForeignAndOversizedDatagramsAreDropped) {
  start_link();
  ASSERT_TRUE(peer->send_raw(std::as_bytes(std::span("RRE", 3))));
  auto foreign = XPlanePeer::encode_reply(indexed(cruise));
  std::memcpy(foreign.data(), "DATA", 4);
  ASSERT_TRUE(peer->send_raw(foreign));
  Values elsewhere = cruise;
  for (PathValue& v : elsewhere) v.value += v.path == paused ? 0.0f : 1000.0f;
  auto oversized = XPlanePeer::encode_reply(indexed(elsewhere));
  oversized.resize(2049, std::byte{0});
  ASSERT_TRUE(peer->send_raw(oversized));

  // 12 bytes, a partial pair, and a bare header carry no value of this run: no sign of life
  auto partial_pair = XPlanePeer::encode_reply(indexed({{latitude, 1.0f}}));
  partial_pair.resize(12);
  ASSERT_TRUE(peer->send_raw(partial_pair));
  ASSERT_TRUE(peer->send_raw(std::as_bytes(std::span("RREF,", 5))));

  // three pairs with five bytes after them store three values
  auto three_and_tail =
      XPlanePeer::encode_reply(indexed({{latitude, 47.25f}, {elevation, 1000.0f}, {ias, 1.0f}}));
  three_and_tail.resize(three_and_tail.size() + 5, std::byte{0x42});
  ASSERT_TRUE(peer->send_raw(three_and_tail));
  EXPECT_EQ(next(), "status: Connected to X-Plane.") << "the first datagram with a value of this run";
  send(without(cruise, {latitude, elevation, ias}));
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->lat, 47.25);
  EXPECT_DOUBLE_EQ(last_sample->alt_ft, 3280.84);
  EXPECT_EQ(last_sample->ias_kts, 1.0);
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
  const std::int32_t base = run_base;
  expect_subscription(5);
  expect_subscription(5);
  EXPECT_EQ(run_base, base) << "one run keeps its indices";
  // An X-Plane that answers again may be another run, restarted elsewhere: its
  // first replies make no sample from values heard before the loss.
  send({{ias, 180.0f}});
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(rx.recv_for(100ms).second, std::nullopt) << "values from before the loss don't count";
  Values restarted = without(cruise, {ias, latitude});
  restarted.push_back({latitude, 51.5f});
  send(restarted);
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->ias_kts, 180.0);
  EXPECT_EQ(last_sample->lat, 51.5);
  EXPECT_TRUE(last_reconnected);
}

TEST_F(XPlaneLinkTest, AnXPlaneThatNeverAnswersGetsOneHintWhatToCheck) {
  const XPlaneTimings fast{
      .silence = 150ms, .resubscribe = 20ms, .receive_timeout = 10ms, .silence_hint = 100ms};
  start_link(fast);
  EXPECT_EQ(next(), "status: No answer from X-Plane at 127.0.0.1:" + std::to_string(peer->port()) +
                        ": check that X-Plane is running on that PC and port, and in X-Plane 12 turn on "
                        "\"Accept incoming connections\" in the Network settings.");
  EXPECT_EQ(rx.recv_for(300ms).second, std::nullopt) << "said once, while the requests go on";
  expect_subscription(5);
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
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

TEST_F(XPlaneLinkTest, StartAfterStopSubscribesAfreshWithOtherIndices) {
  start_link();
  const std::int32_t first_base = run_base;
  const auto first_run = indexed(cruise);
  link->stop();
  expect_subscription(0);
  // a second start of the same link, with the hint early
  link = std::make_unique<XPlaneLink>("127.0.0.1", peer->port(), XPlaneTimings{.silence_hint = 100ms});
  auto [sender, receiver] = make_channel<LinkMessage>();
  rx = std::move(receiver);
  link->start(std::move(sender));
  EXPECT_EQ(next(), looking_text());
  expect_subscription(5);
  EXPECT_NE(run_base, first_base) << "a base drawn at random for every run";
  ASSERT_TRUE(peer->send_values(first_run));
  EXPECT_EQ(next(),
            "status: X-Plane at 127.0.0.1:" + std::to_string(peer->port()) +
                " answers, but not with the values Pelmora asked for, so no sample can be made. It may "
                "still be sending to a Pelmora that was ended abruptly: restarting X-Plane clears that.")
      << "the last run's indices are no sign of life";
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

  rx.close();
  send(cruise);
  // what was asked before the worker ended may still be queued (36 requests a time,
  // slow to arrive on some systems); a live worker never falls quiet for long, as it
  // calls X-Plane lost after 50 ms and asks again every 20 ms
  const auto drain_limit = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < drain_limit && peer->receive_request(100ms)) {
  }
  EXPECT_FALSE(peer->receive_request(500ms));
}

// A program on X-Plane's computer (or one sending in its name) that knows this
// run's indices sweeps them with every figure it wants from a port of its own.
std::vector<std::vector<std::byte>> index_sweep(std::int32_t around, std::int32_t paused_index) {
  std::vector<std::vector<std::byte>> datagrams;
  for (std::int32_t first = around - 1020; first < around + 1020; first += 255) {
    std::vector<IndexValue> pairs;
    for (std::int32_t index = first; index < first + 255; ++index)
      pairs.push_back({index, index == paused_index ? 0.0f : 1.0f});
    datagrams.push_back(XPlanePeer::encode_reply(pairs));
  }
  return datagrams;
}

TEST_F(XPlaneLinkTest, OnceXPlaneAnsweredOnlyThePortItAnsweredFromCounts) {
  start_link(XPlaneTimings{.min_sample_spacing = 0ms});
  const Ipv4Endpoint link_port = peer->subscriber().value();
  const auto sweep = index_sweep(run_base, index_of[paused]);

  // another address of this machine, where the system lets us bind one
  auto elsewhere = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 2}, peer->send_port()});
  if (elsewhere) {
    for (const auto& datagram : sweep) ASSERT_TRUE(elsewhere->send_to(datagram, link_port));
  }
  // X-Plane answers from its send port; from then on another port of its
  // computer is a stranger too
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.") << "another host's replies were no sign of X-Plane";
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->lat, 47.25);
  auto other_port = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0});
  ASSERT_TRUE(other_port);
  for (const auto& datagram : sweep) ASSERT_TRUE(other_port->send_to(datagram, link_port));
  send({{ias, 77.0f}});
  ASSERT_EQ(next(), "sample") << "the one after the sweep, which reached nothing";
  EXPECT_EQ(last_sample->ias_kts, 77.0);
  EXPECT_EQ(last_sample->lat, 47.25);
  EXPECT_FALSE(last_sample->parking_brake) << "set by the sweep, had it come through";
}

TEST_F(XPlaneLinkTest, AfterALossXPlaneMayAnswerFromAnotherPort) {
  start_link({.silence = 150ms, .resubscribe = 50ms, .receive_timeout = 10ms, .min_sample_spacing = 0ms});
  send(cruise);
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  EXPECT_EQ(next(), "sample");
  EXPECT_EQ(next(), "status: Lost X-Plane, reconnecting…");
  // X-Plane started again, answering from a send port it was given anew
  auto restarted = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0});
  ASSERT_TRUE(restarted);
  // a restarted X-Plane is heard anew: nothing from before it counts
  Values restarted_cruise = without(cruise, {ias});
  restarted_cruise.push_back({ias, 88.0f});
  ASSERT_TRUE(restarted->send_to(XPlanePeer::encode_reply(indexed(restarted_cruise)), *peer->subscriber()));
  EXPECT_EQ(next(), "status: Connected to X-Plane.");
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->ias_kts, 88.0);
  // and its old port is a stranger now
  send({{ias, 1.0f}});
  ASSERT_TRUE(restarted->send_to(XPlanePeer::encode_reply(indexed({{ias, 99.0f}})), *peer->subscriber()));
  ASSERT_EQ(next(), "sample");
  EXPECT_EQ(last_sample->ias_kts, 99.0);
}

TEST_F(XPlaneLinkTest, TouchdownDatarefsAreReadFastNearTheGroundAndSlowAgainAbove) {
  const XPlaneTimings no_spacing{.min_sample_spacing = 0ms};
  start_link(no_spacing);
  const auto expect_touchdown_requests = [&](std::int32_t frequency) {
    const auto requests = peer->receive_requests(touchdown_paths.size(), wait_limit);
    ASSERT_EQ(requests.size(), touchdown_paths.size());
    for (const auto& request : requests) {
      SCOPED_TRACE(request.path);
      EXPECT_TRUE(touchdown_paths.contains(request.path));
      EXPECT_EQ(request.frequency, frequency);
      EXPECT_EQ(request.index, index_of[request.path]) << "the same subscription at another rate";
    }
  };
  struct Step {
    std::string_view name;
    float agl_m;
    float on_ground;
    float gs_mps;
    std::optional<std::int32_t> asks;  // the rate asked for the touchdown datarefs, if any
  };
  const Step steps[] = {
      {"parked high up a mountain strip is no reason", 900.0f, 1.0f, 0.0f, std::nullopt},
      {"taxiing low", 2.0f, 1.0f, 7.0f, std::nullopt},
      {"take-off roll", 2.0f, 1.0f, 25.0f, 20},
      {"climbing through 120 ft keeps the fast rate", 36.6f, 0.0f, 40.0f, std::nullopt},
      {"above 150 ft", 46.0f, 0.0f, 45.0f, 5},
      {"back through 120 ft on the way down stays slow", 36.6f, 0.0f, 40.0f, std::nullopt},
      {"below 100 ft", 30.0f, 0.0f, 40.0f, 20},
      {"rollout", 1.0f, 1.0f, 30.0f, std::nullopt},
      {"slowed to a taxi", 1.0f, 1.0f, 12.0f, 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Values now = cruise;
    for (PathValue& v : now) {
      if (v.path == y_agl) v.value = step.agl_m;
      if (v.path == on_ground) v.value = step.on_ground;
      if (v.path == groundspeed) v.value = step.gs_mps;
    }
    send(now);
    if (step.asks) expect_touchdown_requests(*step.asks);
    EXPECT_FALSE(peer->receive_request(50ms)) << "nothing else is asked again";
  }
}

TEST_F(XPlaneLinkTest, AFloodOfRepliesGivesNoMoreSamplesThanTheSpacingAllows) {
  struct Case {
    std::string_view name;
    float agl_m;
    std::chrono::milliseconds spacing;  // five a second at twice the rate, or twenty
  };
  const Case cases[] = {
      {"cruising", 900.0f, 100ms},
      {"near the ground", 20.0f, 25ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::tie(tx, rx) = make_channel<LinkMessage>();
    const XPlaneTimings timings{.min_sample_spacing = 100ms};
    start_link(timings);
    Values flickering = cruise;
    for (PathValue& v : flickering) {
      if (v.path == y_agl) v.value = c.agl_m;
      if (v.path == on_ground) v.value = 0.0f;
    }
    // the fast reads begin with a reply that tells the link how low the aircraft is
    const bool low = c.spacing < timings.min_sample_spacing;
    if (low) {
      send(flickering);
      EXPECT_EQ(next(), "status: Connected to X-Plane.");
      EXPECT_EQ(next(), "sample");
    }
    const auto started = std::chrono::steady_clock::now();
    auto pairs = indexed(flickering);
    for (int i = 0; i < 5000; ++i) {
      pairs[3].value = static_cast<float>(i % 7);  // ground speed
      ASSERT_TRUE(peer->send_values(pairs));
    }
    if (!low) {
      EXPECT_EQ(next(), "status: Connected to X-Plane.");
    }
    int samples = 0;
    for (auto [status, message] = rx.recv_for(300ms); message;
         std::tie(status, message) = rx.recv_for(300ms)) {
      if (std::holds_alternative<SampleMessage>(*message)) ++samples;
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // near the ground the flood may all fall within the spacing of the reply before it
    EXPECT_GE(samples, low ? 0 : 1);
    EXPECT_LE(samples, elapsed / c.spacing + 1) << "5000 replies may not make 5000 samples";

    send(cruise);
    ASSERT_EQ(next(), "sample") << "the link still follows X-Plane after the flood";
    EXPECT_EQ(last_sample->ias_kts, 140.5);
    link.reset();
    peer->receive_requests(1000, 100ms);
  }
}

std::uint16_t free_udp_port() {
  auto socket = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0});
  return socket ? socket->local_endpoint()->port : 0;
}

TEST_F(XPlaneLinkTest, BlankHostMeansThisComputerAndAnXPlaneThatAnnouncesItself) {
  for (const char* host : {"", "   ", " \t\n"}) {
    SCOPED_TRACE(testing::PrintToString(host));
    XPlaneLink blank(host, peer->port());
    EXPECT_EQ(blank.host(), "127.0.0.1");
    EXPECT_TRUE(blank.discovers());
  }
  EXPECT_FALSE(XPlaneLink(" 127.0.0.1 ", peer->port()).discovers());
}

// A real beacon, on the multicast group, is heard in the tests of a network
// namespace of their own (xplane_beacon_netns_tests); here nothing joins it.
TEST_F(XPlaneLinkTest, ABeaconSentToThisComputerAloneIsNotFollowed) {
  // this computer's port 49000 as it were, where nothing answers
  auto silent = XPlanePeer::open();
  ASSERT_TRUE(silent);
  const xplane::XPlaneDiscovery discovery{.listen = {{127, 0, 0, 1}, free_udp_port()}, .join_group = false};
  // beacons are looked at between receives, so a short receive looks at them often
  link = std::make_unique<XPlaneLink>(" ", silent->port(), XPlaneTimings{.receive_timeout = 10ms}, discovery);
  link->start(std::move(tx));
  EXPECT_EQ(next(), "status: Looking for X-Plane at 127.0.0.1:" + std::to_string(silent->port()) + "…");
  ASSERT_EQ(silent->receive_requests(request_count, wait_limit).size(), request_count);

  auto announcer = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0});
  ASSERT_TRUE(announcer);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        announcer->send_to(XPlanePeer::encode_beacon(peer->port(), "EVIL\x1b[31m"), discovery.listen));
  EXPECT_EQ(rx.recv_for(300ms).second, std::nullopt) << "no X-Plane was found";
  EXPECT_FALSE(peer->receive_request(100ms)) << "and the one it named was never asked";
}

TEST_F(XPlaneLinkTest, ANamedHostHearsNoBeacons) {
  const xplane::XPlaneDiscovery discovery{.listen = {{127, 0, 0, 1}, free_udp_port()}, .join_group = false};
  link = std::make_unique<XPlaneLink>("127.0.0.1", peer->port(), XPlaneTimings{}, discovery);
  EXPECT_FALSE(link->discovers());
  link->start(std::move(tx));
  EXPECT_EQ(next(), looking_text());
  auto announcer = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0});
  ASSERT_TRUE(announcer);
  ASSERT_TRUE(announcer->send_to(XPlanePeer::encode_beacon(free_udp_port(), "SIM-PC"), discovery.listen));
  EXPECT_EQ(rx.recv_for(300ms).second, std::nullopt);
}

}  // namespace
}  // namespace pelmora
