// pelmora-simbrief-standin: SimBrief's OFP fetcher on 127.0.0.1 for the demo and for
// tests of whole programs. Serves until interrupted.
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "simbrief_standin.hpp"

namespace {

// Set by the signal handler and polled by main, so the handler only stores a flag and the shutdown
// itself runs on the main thread.
std::atomic<bool> stop_requested{false};

extern "C" void request_stop(int) {
  stop_requested = true;
}

constexpr const char* usage =
    "Usage: pelmora-simbrief-standin [--port N] [--hold-seconds S]\n"
    "  --port N          port on 127.0.0.1 (default 0: any free port)\n"
    "  --hold-seconds S  how long the answer to nwv_slow takes (default 45)\n";

// Digits only, at most `most`.
bool parse_number(std::string_view text, int most, int& out) {
  // The limit of six characters keeps the value at 999999 or less, so the sum below can't overflow
  // an int. `out` changes only on success.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > most) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelmora::simbrief_standin;
  int port = 0;
  int hold_s = 45;
  // Options come in pairs of name and value; an unknown name, a bad value or a name without a
  // value ends in the usage text and exit code 2.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    const bool ok = i + 1 < argc && ((arg == "--port" && parse_number(argv[i + 1], 65535, port)) ||
                                     (arg == "--hold-seconds" && parse_number(argv[i + 1], 600, hold_s)));
    if (!ok) {
      std::cerr << usage;
      return 2;
    }
  }
  SimbriefStandin standin{std::chrono::seconds(hold_s)};
  if (!standin.listen(port)) {
    std::cerr << "Can't listen on 127.0.0.1:" << port << ".\n";
    return 1;
  }
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  // With port 0 this line tells the caller which port was picked; std::endl flushes it, so a
  // script reading through a pipe sees it at once.
  std::cout << "SimBrief stand-in listening on " << standin.fetcher_url() << std::endl;
  while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  standin.stop();
  return 0;
}
