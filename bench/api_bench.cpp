// Site client speed: decoding a large assignments answer, and a GET round trip
// on a kept-alive loopback connection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "api/record_decoding.hpp"
#include "api/site_client.hpp"
#include "support/http_test_server.hpp"

namespace pelmora {
namespace {

// About 1 MB: 2,000 assignments with every key, some numbers sent as strings.
std::string assignments_answer(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"id", 100000 + i},
                    {"fleet_id", std::to_string(500 + i)},
                    {"registration", "G-A" + std::to_string(1000 + i)},
                    {"aircraft", "Airbus A320-214 Sharklets"},
                    {"dep", "EGLL"},
                    {"arr", "LFPG"},
                    {"dep_name", "London Heathrow Airport, Terminal Five"},
                    {"arr_name", "Paris Charles de Gaulle Airport, Terminal Two"},
                    {"rank", "Senior First Officer"},
                    {"military", i % 7 == 0 ? "Yes" : "no"},
                    {"distance_nm", "188.4"},
                    {"pax", 150 + i % 30},
                    {"cargo_kg", std::to_string(2000 + i)},
                    {"status", i % 3 == 0 ? "flown" : "open"},
                    {"here", i % 2 == 0},
                    {"away_nm", 12.5 * (i % 10)},
                    {"fare", 99.95},
                    {"remarks", "Departure slot confirmed; expect holding at the arrival due to weather."}});
  }
  return to_compact_json(Json{{"day", "2024-05-01"}, {"location", "EGLL"}, {"assignments", list}});
}

void BM_DecodeAssignments(benchmark::State& state) {
  const std::string text = assignments_answer(2000);
  for (auto _ : state) {
    auto list = decode_answer<AssignmentList>(text);
    if (!list || list->assignments.size() != 2000) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["answer_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DecodeAssignments)->Unit(benchmark::kMillisecond);

// The median of single round trips, so a stall of the shared machine does not
// pull the figure; "Time" is the mean.
void BM_LoopbackGetOnKeptConnection(benchmark::State& state) {
  testing::HttpTestServer server;
  server.get("/api/v1/me", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":42,"username":"ann","display_name":"Ann","balance_cr":1234.5})",
                    "application/json");
  });
  server.start();
  auto client = SiteClient::create(server.url(), "key-0123456789").value();
  if (!client->get_pilot()) state.SkipWithError("first request failed");  // opens the connection
  std::vector<double> round_trips_us;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto pilot = client->get_pilot();
    round_trips_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!pilot) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(pilot);
  }
  std::ranges::sort(round_trips_us);
  if (!round_trips_us.empty()) state.counters["median_us"] = round_trips_us[round_trips_us.size() / 2];
}
BENCHMARK(BM_LoopbackGetOnKeptConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmora
