// pelmora-cli --sim msfs-bridge fed by a stranger on this computer: a recording of
// an earlier bridge flight sent faster than it was flown, a hello of another run
// in the middle of it, and a sample stamped far in the future. The flight takes
// the time it takes here, the other run is named once, the far-off sample is
// refused with a line, and nothing of the recording's clock reaches the site.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "airline_site.hpp"
#include "cli/demo_key_file.hpp"
#include "platform/udp.hpp"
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

class Replay {
 public:
  Replay(std::uint16_t port, ReplaySetup setup)
      : setup_(setup), to_{.address = {127, 0, 0, 1}, .port = port}, recording_(7) {}

  bool open() {
    auto a = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
    auto b = UdpSocket::bind({.address = {127, 0, 0, 1}, .port = 0});
    if (!a || !b) return false;
    socket_.emplace(std::move(*a));
    other_socket_.emplace(std::move(*b));
    return true;
  }

  std::string other_address() const {
    return other_socket_->local_endpoint().value_or(Ipv4Endpoint{}).to_string();
  }

  void send(const std::vector<std::byte>& datagram) { (void)socket_->send_to(datagram, to_); }

  // Hellos until the program has heard the recording's run.
  bool connect(ChildProcess& cli) {
    for (int tries = 0; tries < 100; ++tries) {
      send(recording_.hello());
      if (cli.wait_for_line("[sim] Connected to the MSFS bridge.", 100ms)) return true;
    }
    return false;
  }

  // The whole script, `speed` times faster, with a hello each second as the bridge
  // sends them; halfway, another run says hello and a sample far in the future comes.
  void play(const tools::FlightScript& script) {
    send(recording_.message(AircraftTitleMessage{"Cessna 172 Skyhawk"}));
    const double recorded_start = wall_clock_seconds() - setup_.recorded_ago_s;
    const auto started = Clock::now();
    auto next_hello = started;
    bool meddled = false;
    for (double elapsed = 0.0; elapsed <= script.duration_s(); elapsed += setup_.recorded_every_s) {
      std::this_thread::sleep_until(started + std::chrono::duration<double>(elapsed / setup_.speed));
      if (Clock::now() >= next_hello) {
        send(recording_.hello());
        next_hello += 1s;
      }
      if (!meddled && elapsed >= script.duration_s() / 2) {
        meddled = true;
        bridge::DatagramSealer other(8);
        (void)other_socket_->send_to(other.hello(), to_);
        (void)other_socket_->send_to(other.hello(), to_);
        send(recording_.message(SampleMessage{recorded_sample(script.state_at(elapsed), 1e18)}));
      }
      send(recording_.message(
          SampleMessage{recorded_sample(script.state_at(elapsed), recorded_start + elapsed)}));
    }
    last_ = recorded_sample(script.state_at(script.duration_s()), recorded_start + script.duration_s());
  }

  // Parked at the stand after the recording, at the bridge's own pace, for `s`.
  void stay_parked(double s) {
    const auto until = Clock::now() + std::chrono::duration<double>(s);
    for (int i = 0; Clock::now() < until; ++i) {
      last_.t += 0.2;
      if (i % 5 == 0) send(recording_.hello());
      send(recording_.message(SampleMessage{last_}));
      std::this_thread::sleep_for(200ms);
    }
  }

 private:
  ReplaySetup setup_;
  Ipv4Endpoint to_;
  bridge::DatagramSealer recording_;
  std::optional<UdpSocket> socket_;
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

}  // namespace
}  // namespace pelmora
