// pelmora-airline-site: the stand-in airline website for demos and manual tests.
// Serves on 127.0.0.1 until interrupted; everything lives in memory.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "airline_site.hpp"

namespace {

std::atomic<bool> stop_requested{false};

extern "C" void request_stop(int) {
  stop_requested = true;
}

constexpr const char* usage =
    "Usage: pelmora-airline-site [--port N] [--key KEY] [--pilot-at ICAO] [--holds FOLDER]\n"
    "  --port N         port on 127.0.0.1 (default 0: any free port)\n"
    "  --key KEY        API key the site accepts (default demo-key)\n"
    "  --pilot-at ICAO  airport where the pilot starts (default EGLL)\n"
    "  --holds FOLDER   the folder of the holds: an outage held until released (the\n"
    "                   rule's \"until_released\") adds \"reached NAME\" to its file\n"
    "                   status at its first refusal and ends once release-NAME is there\n";

struct Options {
  int port = 0;
  std::string key = pelmora::airline_site::AirlineSite::default_api_key;
  std::string pilot_at = "EGLL";
  std::string holds;
};

bool parse_port(std::string_view text, int& port) {
  constexpr int highest_port = 65535;
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > highest_port) return false;
  port = value;
  return true;
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    if (arg == "--port") {
      if (!parse_port(value, options.port)) return false;
    } else if (arg == "--key") {
      if (value.empty()) return false;
      options.key = value;
    } else if (arg == "--pilot-at") {
      options.pilot_at = value;
    } else if (arg == "--holds") {
      if (value.empty()) return false;
      options.holds = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelmora::airline_site;
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::cerr << usage;
    return 2;
  }
  SiteData data = make_demo_data(utc_day_today());
  const std::string pilot_at = normalize_icao(options.pilot_at);
  if (data.find_airport(pilot_at) == nullptr) {
    std::cerr << "Unknown airport " << pilot_at << ". Known:";
    for (const auto& airport : data.airports) std::cerr << ' ' << airport.icao;
    std::cerr << '\n';
    return 2;
  }
  data.pilot.current_icao = pilot_at;

  AirlineSite site(options.key, std::move(data));
  if (!options.holds.empty()) site.hold_in(options.holds);
  if (!site.listen("127.0.0.1", options.port)) {
    std::cerr << "Can't listen on 127.0.0.1:" << options.port << ".\n";
    return 1;
  }
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  std::cout << "Airline site listening on " << site.base_url() << " (API key " << options.key << ")"
            << std::endl;
  while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  site.stop();
  return 0;
}
