// pelmora-cli --sim msfs-bridge fed by strangers on this computer. One plays a
// bridge that sends an earlier flight faster than it was flown, with a hello of
// another run in the middle of it and a sample stamped far in the future: the
// flight takes the time it takes here, the other run is named once, the far-off
// sample is refused with a line, and nothing of the recording's clock reaches the
// site. The other records what a paired bridge sent to one run of pelmora-cli and
// plays it to the next: it is refused whole, while the bridge itself goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "airline_site.hpp"
#include "cli/demo_key_file.hpp"
#include "platform/udp.hpp"
#include "sim/bridge/bridge_run.hpp"
#include "sim/bridge/bridge_wire.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"
#include "xplane/flight_profile.hpp"
#include "xplane/flight_script.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
using Clock = std::chrono::steady_clock;

std::uint16_t free_port() {
  auto probe = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
  return probe ? probe->local_endpoint().value_or(Ipv4Endpoint{}).port : 0;
}

// The aircraft of the script as the bridge would have sent it, on the bridge's clock.
FlightSample recorded_sample(const tools::AircraftState& a, double recorded_t) {
  return {.t = recorded_t,
          .lat = a.lat_deg,
          .lon = a.lon_deg,
          .alt_ft = a.alt_ft,
          .gs_kts = a.gs_kts,
          .ias_kts = a.ias_kts,
          .vs_fpm = a.vs_fpm,
          .hdg = a.heading_deg,
          .pitch = a.pitch_deg,
          .g = a.g,
          .fuel_kg = a.fuel_kg,
          .sim_rate = 1.0,
          .on_ground = a.on_ground,
          .parking_brake = a.parking_brake,
          .engine_running = a.engine_running,
          .touchdown_fpm = std::nullopt};
}

struct ReplaySetup {
  double speed = 6.0;              // times faster than it was flown
  double recorded_every_s = 0.2;   // the bridge's five samples a second
  double recorded_ago_s = 7200.0;  // how long before this run it was flown
  double hold_parked_s = 5.0;
  double parked_after_s = 2.0;  // sent live after the recording, before the filing
};

// A bridge run played by the test, from a socket of its own on this computer.
class FakeBridge {
 public:
  FakeBridge(std::uint16_t port, std::optional<bridge::PairingSecret> secret = std::nullopt,
             std::uint64_t token = 7)
      : to_{.address = {127, 0, 0, 1}, .port = port}, run_(*bridge::BridgeRun::open(token, secret)) {}

  bool open() {
    auto socket = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
    if (!socket || !socket->set_receive_timeout(100ms)) return false;
    socket_.emplace(std::move(*socket));
    return true;
  }

  // What it sent, in order.
  const std::vector<std::vector<std::byte>>& sent() const { return sent_; }

  void send(const std::vector<std::byte>& datagram) {
    sent_.push_back(datagram);
    (void)socket_->send_to(datagram, to_);
  }
  void hello() { send(run_.hello()); }
  void message(const LinkMessage& message) {
    if (auto datagram = run_.message(message)) send(*datagram);
  }

  // A challenge that came back and opened a new session.
  bool answered() {
    std::array<std::byte, 256> answer{};
    bool taken = false;
    for (auto received = socket_->recv_from(answer); received; received = socket_->recv_from(answer))
      taken = run_.take_answer(std::span<const std::byte>(answer.data(), received->size)) || taken;
    return taken;
  }

  // Hellos until `cli` answers with a challenge of its own, then `first`, which
  // tells it the bridge is there.
  bool connect(ChildProcess& cli, const LinkMessage& first) {
    const auto from = cli.out_lines().size();
    bool fresh = false;
    for (int tries = 0; tries < 100 && !fresh; ++tries) {
      hello();
      fresh = answered();
    }
    if (!fresh) return false;
    message(first);
    return cli.wait_for_line("[sim] Connected to the MSFS bridge.", 10s, from).has_value();
  }

  UdpSocket& socket() { return *socket_; }

 private:
  Ipv4Endpoint to_;
  bridge::BridgeRun run_;
  std::optional<UdpSocket> socket_;
  std::vector<std::vector<std::byte>> sent_;
};

class Replay {
 public:
  Replay(std::uint16_t port, ReplaySetup setup)
      : setup_(setup), to_{.address = {127, 0, 0, 1}, .port = port}, recording_(port) {}

  bool open() {
    auto other = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
    if (!other || !recording_.open()) return false;
    other_socket_.emplace(std::move(*other));
    return true;
  }

  std::string other_address() const {
    return other_socket_->local_endpoint().value_or(Ipv4Endpoint{}).to_string();
  }

  bool connect(ChildProcess& cli) {
    return recording_.connect(cli, AircraftTitleMessage{"Cessna 172 Skyhawk"});
  }

  // The whole script, `speed` times faster, with a hello each second as the bridge
  // sends them; halfway, another run says hello and a sample far in the future comes.
  void play(const tools::FlightScript& script) {
    const double recorded_start = wall_clock_seconds() - setup_.recorded_ago_s;
    const auto started = Clock::now();
    auto next_hello = started;
    bool meddled = false;
    for (double elapsed = 0.0; elapsed <= script.duration_s(); elapsed += setup_.recorded_every_s) {
      std::this_thread::sleep_until(started + std::chrono::duration<double>(elapsed / setup_.speed));
      if (Clock::now() >= next_hello) {
        recording_.hello();
        next_hello += 1s;
      }
      if (!meddled && elapsed >= script.duration_s() / 2) {
        meddled = true;
        bridge::DatagramSealer other(8);
        (void)other_socket_->send_to(other.hello(), to_);
        (void)other_socket_->send_to(other.hello(), to_);
        recording_.message(SampleMessage{recorded_sample(script.state_at(elapsed), 1e18)});
      }
      recording_.message(SampleMessage{recorded_sample(script.state_at(elapsed), recorded_start + elapsed)});
    }
    last_ = recorded_sample(script.state_at(script.duration_s()), recorded_start + script.duration_s());
  }

  // Parked at the stand after the recording, at the bridge's own pace, for `s`.
  void stay_parked(double s) {
    const auto until = Clock::now() + std::chrono::duration<double>(s);
    for (int i = 0; Clock::now() < until; ++i) {
      last_.t += 0.2;
      if (i % 5 == 0) recording_.hello();
      recording_.message(SampleMessage{last_});
      std::this_thread::sleep_for(200ms);
    }
  }

 private:
  ReplaySetup setup_;
  Ipv4Endpoint to_;
  FakeBridge recording_;
  std::optional<UdpSocket> other_socket_;
  FlightSample last_;
};

TEST(BridgeReplay, ARecordingSentFasterTakesTheTimeItTakesHere) {
  const ReplaySetup setup;
  const tools::FlightScript script(tools::quick_profile(), setup.hold_parked_s);
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  TempFolder state("pelmora-replay-state-");
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  Replay replay(port, setup);
  ASSERT_TRUE(replay.open());

  ChildProcess cli(PELMORA_CLI_PROGRAM,
                   {"--site", site.base_url(), "--key-file", test_support::demo_key_file(), "--dep", "egll",
                    "--arr", "egll", "--aircraft", "C172", "--pax", "1", "--sim", "msfs-bridge",
                    "--bridge-port", std::to_string(port)},
                   {"XDG_STATE_HOME=" + state.path().string()});
  ASSERT_TRUE(cli.wait_for_line("[sim] Waiting for the MSFS bridge on port", 20s));
  ASSERT_TRUE(replay.connect(cli));
  const double played_from = wall_clock_seconds();
  replay.play(script);
  const double played_until = wall_clock_seconds();
  // a flight this short in the time here is no flight the phases follow to the
  // stand, so it is filed early, as Ctrl+C does
  replay.stay_parked(setup.parked_after_s);
  cli.signal(SIGINT);
  ASSERT_EQ(cli.wait_exit(30s), 0) << ::testing::PrintToString(cli.out_lines());
  const double ended = wall_clock_seconds();

  const auto out = cli.out_lines();
  EXPECT_EQ(std::ranges::count(
                out, "[sim] Another MSFS bridge is sending from " + replay.other_address() + "; ignored."),
            1);
  EXPECT_EQ(std::ranges::count(out,
                               "[sim] The MSFS bridge sent a sample stamped 1e+18, out of step with this "
                               "computer's clock; ignored."),
            1);

  EXPECT_EQ(std::ranges::count(out, "[sim] Lost the MSFS bridge, waiting…"), 0) << "heard throughout";

  const auto received = site.received();
  ASSERT_EQ(received.started.size(), 1u);
  ASSERT_EQ(received.finished.size(), 1u);
  const auto& report = received.finished[0].report;
  const double block_off = report["block_off"].get<double>();
  const double block_on = report["block_on"].get<double>();
  EXPECT_GE(block_off, std::floor(played_from))
      << "not before the flight was opened, whatever the recording says";
  EXPECT_LE(block_on, std::ceil(ended));
  // the recording's taxi-out to parking took most of its length; here it took a sixth of it
  EXPECT_LE(block_on - block_off, (played_until - played_from) + 30.0);
  EXPECT_LT(block_on - block_off, script.duration_s() / 2);
  for (const auto& point : report["points"]) {
    EXPECT_GE(point["t"].get<double>(), std::floor(played_from));
    EXPECT_LE(point["t"].get<double>(), std::ceil(ended));
  }
  for (const auto& batch : received.positions) {
    for (const auto& point : batch.points) EXPECT_LE(point["t"].get<double>(), std::ceil(ended));
  }
}

// What a paired bridge sent to one run of pelmora-cli, played to the next run by
// a program on this computer: the next run answers its own challenge, so the
// recording's session is no session of its, and the bridge itself goes on.
TEST(BridgeReplay, WhatAPairedBridgeSentToOneRunIsRefusedByTheNext) {
  constexpr std::string_view code = "K7QM-3XPD";
  airline_site::AirlineSite site;
  ASSERT_TRUE(site.listen("127.0.0.1", 0));
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  FakeBridge live(port, bridge::pairing_secret(*bridge::normalized_pairing_code(code)));
  ASSERT_TRUE(live.open());
  const std::vector<std::string> args{"--site",        site.base_url(),
                                      "--key-file",    test_support::demo_key_file(),
                                      "--dep",         "egll",
                                      "--arr",         "egll",
                                      "--aircraft",    "C172",
                                      "--pax",         "1",
                                      "--sim",         "msfs-bridge",
                                      "--bridge-host", "127.0.0.1",
                                      "--bridge-port", std::to_string(port),
                                      "--bridge-code", std::string(code)};
  {
    TempFolder state("pelmora-replay-state-");
    ChildProcess first(PELMORA_CLI_PROGRAM, args, {"XDG_STATE_HOME=" + state.path().string()});
    ASSERT_TRUE(first.wait_for_line("[sim] Waiting for the MSFS bridge on port", 20s));
    ASSERT_TRUE(live.connect(first, StatusMessage{"Connected to MSFS."}));
    live.message(AircraftTitleMessage{"Cessna 172 Skyhawk"});
    const double now = wall_clock_seconds();
    for (int i = 0; i < 10; ++i) {
      live.message(SampleMessage{{.t = now + 0.2 * i,
                                  .lat = 51.4706,
                                  .lon = -0.4619,
                                  .alt_ft = 80.0,
                                  .sim_rate = 1.0,
                                  .on_ground = true,
                                  .parking_brake = true,
                                  .engine_running = true,
                                  .touchdown_fpm = std::nullopt}});
    }
    live.message(StatusMessage{"recorded"});
    ASSERT_TRUE(first.wait_for_line("[sim] recorded", 10s)) << ::testing::PrintToString(first.out_lines());
    first.signal(SIGKILL);
    ASSERT_EQ(first.wait_exit(10s), 128 + SIGKILL);
  }
  const auto recording = live.sent();

  TempFolder state("pelmora-replay-state-");
  ChildProcess second(PELMORA_CLI_PROGRAM, args, {"XDG_STATE_HOME=" + state.path().string()});
  ASSERT_TRUE(second.wait_for_line("[sim] Waiting for the MSFS bridge on port", 20s));
  // played until the new run answers one of its hellos, which shows it listens, then once more
  auto player = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
  ASSERT_TRUE(player && player->set_receive_timeout(100ms));
  std::array<std::byte, 256> answer{};
  bool answered = false;
  for (int tries = 0; tries < 100 && !answered; ++tries) {
    for (const auto& datagram : recording) (void)player->send_to(datagram, {{127, 0, 0, 1}, port});
    answered = player->recv_from(answer).has_value();
  }
  ASSERT_TRUE(answered);
  for (const auto& datagram : recording) (void)player->send_to(datagram, {{127, 0, 0, 1}, port});

  ASSERT_TRUE(live.connect(second, StatusMessage{"live"}));
  ASSERT_TRUE(second.wait_for_line("[sim] live", 10s));
  std::vector<std::string> sim_lines;
  for (const auto& line : second.out_lines()) {
    if (const auto at = line.find("[sim] "); at != std::string::npos) sim_lines.push_back(line.substr(at));
  }
  EXPECT_EQ(sim_lines, (std::vector<std::string>{
                           "[sim] Waiting for the MSFS bridge on port " + std::to_string(port) + "…",
                           "[sim] Connected to the MSFS bridge.", "[sim] live"}))
      << "nothing of the recording";
  second.signal(SIGKILL);
}

}  // namespace
}  // namespace pelmora
