// Opening the flight journal beside a log that is mostly hole: the damage check
// reads the log a frame at a time and steps over the hole, so neither the time nor
// the memory grows with the log's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>

#include "journal/journal.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

constexpr std::uintmax_t sparse_log_bytes = 3ull << 30;

double peak_resident_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A journal as a crash leaves it, one flight of 200 points in its log.
struct CrashedJournal {
  std::string db;
  std::string wal;
};

CrashedJournal crashed_journal() {
  TempFolder folder("pelmora-bench-journal-");
  const auto file = folder.path() / "flights.db";
  auto opened = Journal::open(file);
  if (!opened) return {};
  SessionState state;
  state.flight_id = 1;
  auto id = opened->journal->add_flight("https://va.example/", 1, state);
  std::vector<Position> points(200);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i].t = 1'765'000'000 + 10 * static_cast<std::int64_t>(i);
  if (id) (void)opened->journal->write({.flight = *id, .first_seq = 0, .points = points, .sent_count = {}});
  // Read while the journal is still open, as the crash left the files.
  return {read_file(file), read_file(std::filesystem::path(file.string() + "-wal"))};
}

void BM_JournalOpenBesideA3GiBSparseLog(benchmark::State& state) {
  const CrashedJournal crashed = crashed_journal();
  if (crashed.wal.empty()) {
    state.SkipWithError("no log to grow");
    return;
  }
  const double resident_before = peak_resident_mb();
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder folder("pelmora-bench-journal-");
    const auto file = folder.path() / "flights.db";
    const std::filesystem::path wal = file.string() + "-wal";
    write_file(file, crashed.db);
    write_file(wal, crashed.wal);
    std::filesystem::resize_file(wal, sparse_log_bytes);
    state.ResumeTiming();
    auto opened = Journal::open(file);
    if (!opened) {
      state.SkipWithError(opened.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(opened->journal);
  }
  state.counters["log_GiB"] = static_cast<double>(sparse_log_bytes) / (1 << 30);
  state.counters["peak_rss_growth_MB"] = peak_resident_mb() - resident_before;
}
BENCHMARK(BM_JournalOpenBesideA3GiBSparseLog)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace pelmora
