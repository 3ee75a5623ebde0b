// Speed of the flight session: one sample, a whole long-haul flight, and the report.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/json.hpp"
#include "journal/flight_recorder.hpp"
#include "sample_flight_path.hpp"
#include "session/flight_session.hpp"

namespace pelmora {
namespace {

FlightSample cruise_sample() {
  FlightSample s;
  s.t = 1'765'000'000.0;
  s.lat = 50.03;
  s.lon = 8.56;
  s.alt_ft = 35000;
  s.gs_kts = 470;
  s.ias_kts = 260;
  s.vs_fpm = 40;
  s.hdg = 132;
  s.pitch = 2.5;
  s.g = 1.01;
  s.fuel_kg = 6200;
  s.engine_running = true;
  return s;
}

void BM_SessionUpdate(benchmark::State& state) {
  SessionState cruising;
  cruising.phase = Phase::Cruise;
  cruising.took_off = true;
  cruising.block_off = 1'764'990'000.0;
  cruising.airborne_since = 1'764'990'600.0;
  FlightSession session(cruising, nullptr);
  FlightSample s = cruise_sample();
  for (auto _ : state) {
    s.t += 0.2;
    s.lat += 0.0004;
    s.vs_fpm = -s.vs_fpm;
    session.update(s);
    if (!session.new_positions().empty()) {
      session.queue_new_positions();
      session.positions_sent(1);
    }
    benchmark::DoNotOptimize(session.state().vs_smoothed);
  }
}
BENCHMARK(BM_SessionUpdate);

// 15 hours at 5 samples a second.
const std::vector<FlightSample>& long_haul() {
  static const std::vector<FlightSample> samples = [] {
    constexpr std::size_t wanted = 270'000;
    SampleFlightOptions options;
    options.cruise_s = 0;
    const std::size_t fixed = make_sample_flight(options).size();
    options.cruise_s =
        static_cast<double>(wanted - fixed + 1) * options.step_s;  // `fixed` holds one cruise sample
    return make_sample_flight(options);
  }();
  return samples;
}

void BM_FifteenHourFlight(benchmark::State& state) {
  const auto& samples = long_haul();
  for (auto _ : state) {
    FlightSession session;
    for (const FlightSample& s : samples) {
      session.update(s);
      session.drain_events();
      session.queue_new_positions();
    }
    benchmark::DoNotOptimize(session.state().pending_positions.data());
  }
  state.counters["samples"] = static_cast<double>(samples.size());
}
BENCHMARK(BM_FifteenHourFlight)->Unit(benchmark::kMillisecond);

// The same flight with the journal on, in a file under the temporary folder (TMPDIR):
// every batch synced as in the programs, the site taking the points every 30 s.
void BM_FifteenHourFlightJournaled(benchmark::State& state) {
  const auto& samples = long_haul();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("pelmora-bench-journal-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "flights.db";
  std::uintmax_t journal_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto opened = Journal::open(file);
    if (!opened) {
      state.SkipWithError(opened.error().message.c_str());
      break;
    }
    FlightSession session;
    session.opened(1);
    FlightRecorder recorder({opened->journal, "https://va.example/", 1});
    recorder.opened(session.state());
    state.ResumeTiming();
    std::size_t n = 0;
    for (const FlightSample& s : samples) {
      session.update(s);
      recorder.sampled(session, s.t);
      session.drain_events();
      session.queue_new_positions();
      if (++n % 150 == 0 && !session.state().pending_positions.empty()) {
        const std::size_t count = session.state().pending_positions.size();
        session.positions_sent(count);
        recorder.positions_sent(count, session.state());
      }
    }
    recorder.flush(session.state());
    state.PauseTiming();
    opened->journal.reset();  // closing checkpoints the log into the file
    journal_bytes = std::filesystem::file_size(file);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  state.counters["samples"] = static_cast<double>(samples.size());
  state.counters["journal_MB"] = static_cast<double>(journal_bytes) / 1e6;
}
BENCHMARK(BM_FifteenHourFlightJournaled)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportJson(benchmark::State& state) {
  SessionState filed;
  filed.sim_key = "msfs";
  filed.block_off = 1'765'000'000.0;
  filed.landing = Landing{-150, 1.18, 4.5};
  FlightSample s = cruise_sample();
  for (int i = 0; i < 5400; ++i) {
    s.t += 10;
    s.lat += 0.012345;
    s.alt_ft = 35000 + i % 7;
    filed.pending_positions.push_back(make_position(s, Phase::Cruise));
  }
  filed.last_sample = s;
  const FlightSession session(std::move(filed), nullptr);
  for (auto _ : state) {
    const std::string body = to_compact_json(session.build_report());
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_ReportJson)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
