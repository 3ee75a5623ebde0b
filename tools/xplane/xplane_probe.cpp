// pelmora-xplane-probe [host] [port] [seconds]: starts an X-Plane link and prints
// every message it sends, to check a network path to X-Plane or a stand-in.
// Runs until `seconds` have passed (0 or absent: until interrupted).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "sim/xplane/xplane_link.hpp"

namespace {

using namespace pelmora;

template <typename T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

void print_message(const LinkMessage& message) {
  std::visit(
      [](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, SampleMessage>) {
          const FlightSample& s = m.sample;
          std::printf(
              "sample t=%.3f lat=%.6f lon=%.6f alt=%.0fft gs=%.1fkt ias=%.1fkt vs=%.0ffpm hdg=%.1f "
              "pitch=%.1f "
              "g=%.2f fuel=%.1fkg rate=%.1f ground=%d overspeed=%d stall=%d crashed=%d brake=%d engine=%d\n",
              s.t, s.lat, s.lon, s.alt_ft, s.gs_kts, s.ias_kts, s.vs_fpm, s.hdg, s.pitch, s.g, s.fuel_kg,
              s.sim_rate, s.on_ground, s.overspeed, s.stall, s.crashed, s.parking_brake, s.engine_running);
        } else if constexpr (std::is_same_v<M, StatusMessage>) {
          std::printf("status %s\n", m.text.c_str());
        } else if constexpr (std::is_same_v<M, HoldMessage>) {
          std::printf("%s\n", m.held ? "held" : "let go");
        } else {
          std::printf("title %s\n", m.title.c_str());
        }
      },
      message);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string host = argc > 1 ? argv[1] : "127.0.0.1";
  std::uint16_t port = 49000;
  unsigned seconds = 0;
  if ((argc > 2 && !parse_number(argv[2], port)) || (argc > 3 && !parse_number(argv[3], seconds)) ||
      argc > 4) {
    std::fprintf(stderr, "usage: pelmora-xplane-probe [host] [port] [seconds]\n");
    return 2;
  }

  auto [sender, receiver] = make_channel<LinkMessage>();
  XPlaneLink link(host, port);
  link.start(std::move(sender));

  const auto deadline = seconds == 0 ? std::chrono::steady_clock::time_point::max()
                                     : std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    auto [status, message] = receiver.recv_until(deadline);
    if (status == RecvStatus::Closed) break;
    if (message) print_message(*message);
  }
  link.stop();
  return 0;
}
