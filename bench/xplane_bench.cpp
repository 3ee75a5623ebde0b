// X-Plane link speed: decoding one full reply into a sample, and the time from a
// reply leaving a loopback peer to its sample arriving on the link's channel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/udp.hpp"
#include "sim/xplane/rref.hpp"
#include "sim/xplane/xplane_link.hpp"
#include "sim/xplane/xplane_sample.hpp"

namespace {

using namespace pelmora;
using namespace std::chrono_literals;

// A full reply: every dataref of the table, not paused, indexed from `base`.
std::vector<std::byte> full_reply(std::int32_t base) {
  constexpr auto count = static_cast<std::int32_t>(xplane::dataref_count);
  std::vector<std::byte> datagram(5 + xplane::dataref_count * 8);
  std::memcpy(datagram.data(), "RREF,", 5);
  for (std::int32_t i = 0; i < count; ++i) {
    const float value = i == xplane::dataref::paused ? 0.0f : 100.0f + static_cast<float>(i);
    const std::int32_t index = base + i;
    std::memcpy(datagram.data() + 5 + 8 * i, &index, 4);
    std::memcpy(datagram.data() + 9 + 8 * i, &value, 4);
  }
  return datagram;
}

void BM_XPlaneReplyToSample(benchmark::State& state) {
  const std::vector<std::byte> datagram = full_reply(0);
  xplane::DatarefValues values;
  for (auto _ : state) {
    benchmark::DoNotOptimize(xplane::read_rref_reply(datagram, 0, values));
    FlightSample sample = xplane::build_sample(values, wall_clock_seconds());
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(BM_XPlaneReplyToSample);

void BM_XPlaneLoopbackLatency(benchmark::State& state) {
  auto peer = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, 0});
  if (!peer || !peer->set_receive_timeout(5s)) {
    state.SkipWithError("no loopback socket");
    return;
  }
  auto [sender, receiver] = make_channel<LinkMessage>();
  // replies go out back to back here, far faster than the link passes samples on
  XPlaneLink link("127.0.0.1", peer->local_endpoint()->port,
                  XPlaneTimings{.min_sample_spacing = std::chrono::milliseconds(0)});
  link.start(std::move(sender));
  std::vector<std::byte> buffer(2048);
  const auto request = peer->recv_from(buffer);
  if (!request) {
    state.SkipWithError("the link never subscribed");
    return;
  }
  // the first request is for the table's first slot: its index is the run's base
  std::int32_t base = 0;
  std::memcpy(&base, buffer.data() + 9, 4);
  const std::vector<std::byte> datagram = full_reply(base);
  std::vector<double> latencies_us;
  for (auto _ : state) {
    const auto sent_at = std::chrono::steady_clock::now();
    (void)peer->send_to(datagram, request->from);
    for (;;) {
      auto [status, message] = receiver.recv_for(5s);
      if (status != RecvStatus::Value) {
        state.SkipWithError("no sample");
        return;
      }
      if (std::holds_alternative<SampleMessage>(*message)) break;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - sent_at;
    state.SetIterationTime(took.count());
    latencies_us.push_back(took.count() * 1e6);
  }
  std::ranges::sort(latencies_us);
  state.counters["median_us"] = latencies_us[latencies_us.size() / 2];
  state.counters["p99_us"] = latencies_us[latencies_us.size() * 99 / 100];
}
BENCHMARK(BM_XPlaneLoopbackLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
