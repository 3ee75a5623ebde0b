// pelmora-msfs-bridge: reads MSFS through SimConnect where the simulator runs
// (inside its Proton prefix, or on a Windows PC) and sends what it reads to a
// Pelmora elsewhere over UDP.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_forwarder.hpp"
#include "core/printable.hpp"
#include "platform/console_interrupt.hpp"
#include "platform/console_text.hpp"
#include "platform/udp.hpp"
#include "sim/bridge/bridge_pairing.hpp"
#include "sim/bridge/bridge_run.hpp"
#include "sim/bridge/bridge_wire.hpp"
#include "sim/msfs/msfs_link.hpp"

namespace {

using namespace pelmora;

constexpr std::string_view usage =
    "Usage: pelmora-msfs-bridge [--to HOST] [--port PORT] [--code CODE] [--keep-stdin]\n"
    "Sends what MSFS shows to Pelmora at HOST (127.0.0.1 unless given) on PORT (49005 unless given).\n"
    "To another computer it shows a pairing code to type into Pelmora; --code keeps the one shown before.\n"
    "Ends on Ctrl+C or when its input closes; --keep-stdin ignores the input (for launchers that give none).";

std::mutex output_mutex;

void say(const std::string& line) {
  const std::string safe = printable(line);
  std::lock_guard lock(output_mutex);
  std::cout << safe << '\n' << std::flush;
}

struct BridgeOptions {
  std::string host{default_bridge_host};
  std::uint16_t port = default_bridge_port;
  std::string code;
  bool watch_stdin = true;
};

std::optional<std::uint16_t> read_port(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int value = std::stoi(text);
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<BridgeOptions> read_options(const std::vector<std::string>& args) {
  BridgeOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--to" && has_value) {
      options.host = args[++i];
    } else if (args[i] == "--port" && has_value) {
      const auto port = read_port(args[++i]);
      if (!port) return std::nullopt;
      options.port = *port;
    } else if (args[i] == "--code" && has_value) {
      options.code = args[++i];
    } else if (args[i] == "--keep-stdin") {
      options.watch_stdin = false;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

void print_usage() {
  std::string_view text = usage;
  for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    say(std::string(text.substr(0, end)));
    text.remove_prefix(end + 1);
  }
  say(std::string(text));
}

// The code the pilot gave, or a fresh one, when this run authenticates what it
// sends; the pilot reads it here to type it into Pelmora.
std::optional<std::string> pairing_code_for(const Ipv4Endpoint& to, const std::string& given) {
  if (!bridge_signs(to, !given.empty())) return std::string{};
  if (!given.empty()) {
    auto normalized = bridge::normalized_pairing_code(given);
    if (!normalized) say("That is not a pairing code: it has 8 letters and digits, like K7QM-3XPD.");
    return normalized;
  }
  auto fresh = bridge::fresh_pairing_code();
  if (!fresh) say("Can't draw a pairing code from the system's random source.");
  return fresh ? bridge::normalized_pairing_code(*fresh) : std::nullopt;
}

std::optional<bridge::BridgeRun> run_for(const Ipv4Endpoint& to, const std::string& given) {
  const auto token = fresh_bridge_token();
  if (!token) {
    say("Can't draw a token from the system's random source.");
    return std::nullopt;
  }
  const auto code = pairing_code_for(to, given);
  if (!code) return std::nullopt;
  const auto secret = code->empty() ? std::nullopt : bridge::pairing_secret(*code);
  auto run = code->empty() || secret ? bridge::BridgeRun::open(*token, secret) : std::nullopt;
  if (!run) {
    say("Can't make the key for the pairing code.");
    return std::nullopt;
  }
  if (run->paired()) {
    const std::string shown = bridge::shown_pairing_code(*code);
    say("Pairing code: " + shown + ". Type it into Pelmora; --code " + shown + " keeps it next time.");
  }
  return run;
}

constexpr std::chrono::seconds worker_grace{3};

int run(const std::vector<std::string>& args) {
  const auto options = read_options(args);
  if (!options) {
    print_usage();
    return args.size() == 1 && args[0] == "--help" ? 0 : 1;
  }
  const auto to = resolve_ipv4(options->host, options->port);
  if (!to) {
    say("Can't find \"" + options->host + "\".");
    return 1;
  }
  auto bridge_run = run_for(*to, options->code);
  if (!bridge_run) return 1;
  auto socket = UdpSocket::bind_any();
  if (!socket) {
    say("Can't open a network port: " + socket.error().text());
    return 1;
  }

  // shared with the threads that end the run; they are left behind, never joined
  const auto stop = std::make_shared<std::atomic<bool>>(false);
  watch_console_interrupt([stop] { stop->store(true); });
  if (options->watch_stdin) {
    std::thread([stop] {
      std::string ignored;
      while (std::getline(std::cin, ignored)) {
      }
      stop->store(true);
    }).detach();
  }

  auto [tx, rx] = make_channel<LinkMessage>();
  MsfsLink link;
  link.start(std::move(tx));
  BridgeForwarder forwarder(std::move(*socket), *to, std::move(*bridge_run), say);
  forwarder.run(rx, *stop);
  link.stop();
  // The SimConnect worker is never joined; its messages end when it does. Waiting
  // for that keeps the program's exit from freeing what the worker still reads,
  // and a worker stuck in the library doesn't hold the exit up for long.
  const auto deadline = std::chrono::steady_clock::now() + worker_grace;
  for (;;) {
    auto [status, message] = rx.recv_until(deadline);
    if (status == RecvStatus::Closed) return 0;
    if (status == RecvStatus::Empty) break;
  }
  std::cout.flush();
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  block_console_interrupt();
  use_utf8_console();
  return run(program_arguments(argc, argv));
}
