// Listening for the bridge and turning its datagrams back into link messages.
#include "sim/bridge/bridge_link.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/text.hpp"
#include "platform/thread_name.hpp"
#include "sim/bridge/bridge_pairing.hpp"
#include "sim/bridge/bridge_sample_clock.hpp"
#include "sim/bridge/bridge_sequence.hpp"
#include "sim/bridge/bridge_wire.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {
namespace bridge {

// What the link shares with its thread.
struct Listener {
  Ipv4Endpoint local;
  std::array<std::uint8_t, 4> bridge_address;
  bool needs_code = false;
  bool code_given = false;
  std::optional<std::string> code;  // normalized; absent when none or not a code
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> malformed{0};
  std::atomic<std::uint64_t> refused{0};
};

namespace {

using Clock = std::chrono::steady_clock;

// The runs whose sequence numbers are remembered, so a run heard again (after a
// silence) can't be replayed from a recording of its start.
constexpr std::size_t remembered_runs = 16;

std::string seconds_text(double t) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.10g", t);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string("?");
}

// A datagram that passed the format and, where one is needed, the pairing code.
struct Heard {
  BridgeDatagram datagram;
  Ipv4Endpoint from;
};

class Worker {
 public:
  Worker(LinkSender sender, std::shared_ptr<Listener> listener, BridgeTimings timings,
         std::optional<UdpSocket> socket)
      : sender_(std::move(sender)),
        listener_(std::move(listener)),
        timings_(timings),
        socket_(std::move(socket)),
        clock_({.fresh_after_s = std::chrono::duration<double>(timings.silence).count()}) {}

  void run() {
    if (!open() || !prepare_code()) return;
    while (!listener_->stop.load()) {
      notice_silence(Clock::now());
      auto heard = receive();
      if (!heard) continue;
      if (!on_datagram(*heard)) return;
    }
  }

 private:
  // The port may still be held by the thread of a link stopped a moment ago; it
  // lets go within its receive timeout, so a busy port is tried again.
  bool open() {
    if (socket_) return true;
    bool reported = false;
    while (!listener_->stop.load()) {
      auto opened = UdpSocket::bind(listener_->local);
      if (opened) {
        (void)opened->set_receive_timeout(timings_.receive_timeout);
        socket_ = std::move(*opened);
        return true;
      }
      if (!reported) {
        reported = true;
        if (!sender_.send(StatusMessage{"Can't listen for the MSFS bridge on port " +
                                        std::to_string(listener_->local.port) + ": " +
                                        opened.error().text()}))
          return false;
      }
      std::this_thread::sleep_for(timings_.receive_timeout);
    }
    return false;
  }

  // Stretching the code takes a moment, once, before anything is heard. Without
  // a usable code nothing is heard at all, so the pilot is told what to do.
  bool prepare_code() {
    if (!listener_->needs_code) return true;
    if (listener_->code) secret_ = pairing_secret(*listener_->code);
    if (secret_) return true;
    if (listener_->code)
      return sender_.send(StatusMessage{"The MSFS bridge's pairing code couldn't be used."});
    if (listener_->code_given)
      return sender_.send(StatusMessage{
          "That is not a pairing code of the MSFS bridge: it shows 8 letters and digits, like K7QM-3XPD."});
    return sender_.send(StatusMessage{
        "The MSFS bridge on another computer needs its pairing code: type the code the bridge shows into "
        "Pelmora."});
  }

  void notice_silence(Clock::time_point now) {
    if (!token_ || now - last_heard_ <= timings_.silence) return;
    token_.reset();
    (void)sender_.send(StatusMessage{"Lost the MSFS bridge, waiting…"});
    // Whether MSFS still holds the aircraft is unknown now.
    if (std::exchange(held_, false)) (void)sender_.send(HoldMessage{false});
  }

  // The next datagram from the bridge's address that passes; nothing on a
  // timeout, from anyone else, malformed or refused (then counted).
  std::optional<Heard> receive() {
    const auto received = socket_->recv_from(buffer_);
    if (!received || received->from.address != listener_->bridge_address) return std::nullopt;
    const std::span<const std::byte> bytes{buffer_.data(), received->size};
    auto decoded = received->truncated ? std::unexpected(WireError::Size) : decode_bridge_datagram(bytes);
    if (!decoded) {
      listener_->malformed.fetch_add(1);
      if (decoded.error() == WireError::OldVersion)
        say_once(old_bridge_said_,
                 "The MSFS bridge is too old for this Pelmora: update pelmora-msfs-bridge.exe.");
      return std::nullopt;
    }
    if (!authentic(*decoded, bytes, received->from)) {
      listener_->refused.fetch_add(1);
      return std::nullopt;
    }
    return Heard{std::move(*decoded), received->from};
  }

  bool authentic(const BridgeDatagram& datagram, std::span<const std::byte> bytes, const Ipv4Endpoint& from) {
    if (!listener_->needs_code) {
      if (!datagram.authenticated) return true;
      say_once(asks_for_code_said_, "The MSFS bridge at " + from.to_string() +
                                        " asks for a pairing code: type the code it shows into Pelmora.");
      return false;
    }
    // without a usable code nothing is heard, as the pilot was told
    if (!secret_) return false;
    if (!datagram.authenticated) {
      say_once(without_code_said_,
               "The MSFS bridge at " + from.to_string() + " sends without a pairing code; ignored.");
      return false;
    }
    const auto key = key_for(datagram.token);
    if (key && bridge_tag_matches(bytes, *key)) return true;
    say_once(wrong_code_said_, "The MSFS bridge at " + from.to_string() +
                                   " uses another pairing code: type the code it shows into Pelmora.");
    return false;
  }

  // Derived once per run; a datagram of another run costs one HMAC more.
  std::optional<DatagramKey> key_for(std::uint64_t token) {
    if (!secret_) return std::nullopt;
    if (!key_ || key_token_ != token) {
      key_ = datagram_key(*secret_, token);
      key_token_ = token;
    }
    return key_;
  }

  // False when nobody receives the messages any more.
  bool on_datagram(Heard& heard) {
    BridgeDatagram& datagram = heard.datagram;
    const auto now = Clock::now();
    if (!token_) {
      // a run is taken only from its hello, and only while no other is heard, so
      // a stale one left running can't take over from the one the pilot started
      if (!std::holds_alternative<HelloDatagram>(datagram.content)) return true;
      if (!take_run(datagram.token, datagram.sequence)) return true;
      last_heard_ = now;
      return sender_.send(StatusMessage{"Connected to the MSFS bridge."});
    }
    if (datagram.token != *token_) {
      if (!foreign_named_) {
        foreign_named_ = true;
        (void)sender_.send(
            StatusMessage{"Another MSFS bridge is sending from " + heard.from.to_string() + "; ignored."});
      }
      return true;
    }
    if (!runs_.at(*token_).take(datagram.sequence)) {
      listener_->refused.fetch_add(1);
      return true;
    }
    last_heard_ = now;
    auto* message = std::get_if<LinkMessage>(&datagram.content);
    if (message == nullptr || !within_flood_limit(now)) return true;
    if (auto* sample = std::get_if<SampleMessage>(message)) {
      if (!restamp(sample->sample)) return true;
      // The bridge heard again: whatever happened meanwhile, nobody saw it.
      if (std::exchange(rejoined_, false)) sample->reconnected = true;
    }
    if (const auto* hold = std::get_if<HoldMessage>(message)) held_ = hold->held;
    return sender_.send(std::move(*message));
  }

  // A run heard before comes back only with sequence numbers beyond those taken.
  bool take_run(std::uint64_t token, std::uint64_t sequence) {
    auto [run, fresh] = runs_.try_emplace(token, sequence);
    if (!fresh && !run->second.take(sequence)) {
      listener_->refused.fetch_add(1);
      return false;
    }
    if (fresh && runs_.size() > remembered_runs)
      runs_.erase(runs_.begin() == run ? std::next(run) : runs_.begin());
    if (token != last_run_) {
      clock_.new_run();
      out_of_line_said_ = false;
    }
    token_ = token;
    last_run_ = token;
    foreign_named_ = false;
    rejoined_ = true;
    return true;
  }

  // False for a sample to drop: overtaken on the way, or its time out of line.
  bool restamp(FlightSample& sample) {
    const auto stamped = clock_.stamp(sample.t, arrival_seconds());
    if (stamped.verdict == SampleTime::OutOfLine && !out_of_line_said_) {
      out_of_line_said_ = true;
      (void)sender_.send(StatusMessage{"The MSFS bridge sent a sample stamped " + seconds_text(sample.t) +
                                       ", out of step with this computer's clock; ignored."});
    }
    if (stamped.verdict != SampleTime::Stamped) return false;
    sample.t = stamped.t;
    return true;
  }

  // UNIX seconds, but running on the monotonic clock from the link's start, so a
  // change of the wall clock during the flight doesn't move the samples.
  double arrival_seconds() const {
    return start_wall_s_ + std::chrono::duration<double>(Clock::now() - start_).count();
  }

  void say_once(bool& said, std::string text) {
    if (said) return;
    said = true;
    (void)sender_.send(StatusMessage{std::move(text)});
  }

  bool within_flood_limit(Clock::time_point now) {
    if (now - window_start_ >= timings_.flood_window) {
      window_start_ = now;
      in_window_ = 0;
    }
    return ++in_window_ <= timings_.messages_per_window;
  }

  LinkSender sender_;
  std::shared_ptr<Listener> listener_;
  BridgeTimings timings_;
  std::optional<UdpSocket> socket_;
  std::array<std::byte, bridge_datagram_limit + 1> buffer_{};
  std::optional<PairingSecret> secret_;
  std::optional<DatagramKey> key_;
  std::uint64_t key_token_ = 0;
  std::optional<std::uint64_t> token_;  // the bridge run being heard
  std::optional<std::uint64_t> last_run_;
  std::map<std::uint64_t, SequenceWindow> runs_;
  BridgeSampleClock clock_;
  Clock::time_point start_ = Clock::now();
  double start_wall_s_ = wall_clock_seconds();
  Clock::time_point last_heard_;
  Clock::time_point window_start_;
  int in_window_ = 0;
  bool foreign_named_ = false;
  // The next sample is the first since the bridge was heard (again).
  bool rejoined_ = false;
  // The last hold the bridge sent.
  bool held_ = false;
  bool out_of_line_said_ = false;
  bool old_bridge_said_ = false;
  bool asks_for_code_said_ = false;
  bool without_code_said_ = false;
  bool wrong_code_said_ = false;
};

void run_worker(LinkSender sender, std::shared_ptr<Listener> listener, BridgeTimings timings,
                std::optional<UdpSocket> socket) {
  set_current_thread_name("bridge");
  Worker(std::move(sender), std::move(listener), timings, std::move(socket)).run();
}

// Open at once when the port is free, so nothing the bridge sends from now on is
// missed; otherwise the thread keeps trying.
std::optional<UdpSocket> open_now(const Ipv4Endpoint& local, std::chrono::milliseconds receive_timeout) {
  auto opened = UdpSocket::bind(local);
  if (!opened) return std::nullopt;
  (void)opened->set_receive_timeout(receive_timeout);
  return std::move(*opened);
}

std::string host_or_local(std::string_view host) {
  std::string trimmed = trim(host);
  return trimmed.empty() ? std::string(default_bridge_host) : trimmed;
}

void send_status(const LinkSender& sender, std::string text) {
  (void)sender.send(StatusMessage{std::move(text)});
}

}  // namespace
}  // namespace bridge

BridgeLink::BridgeLink(std::string host, std::uint16_t port, std::string code, BridgeTimings timings)
    : host_(bridge::host_or_local(host)), port_(port), code_(trim(code)), timings_(timings) {}

BridgeLink::~BridgeLink() {
  stop();
}

// The simulator read is MSFS, the bridge only the way to it: the site and the
// journal see the same flight as through the MSFS link.
std::string BridgeLink::key() const {
  return std::string(sim_descriptor(*sim_descriptor(SimChoice::MsfsBridge).reads).key);
}

std::string BridgeLink::display_name() const {
  return std::string(sim_descriptor(SimChoice::MsfsBridge).display_name);
}

void BridgeLink::start(LinkSender sender) {
  if (listener_) return;
  const auto bridge_at = resolve_ipv4(host_, port_);
  if (!bridge_at) {
    bridge::send_status(sender, "Can't find the MSFS bridge PC \"" + host_ + "\".");
    return;
  }
  // a bridge on this computer is heard on loopback only, out of the network's reach
  const bool local = bridge_at->address[0] == 127;
  const Ipv4Endpoint local_end{
      .address = local ? std::array<std::uint8_t, 4>{127, 0, 0, 1} : std::array<std::uint8_t, 4>{},
      .port = port_};
  auto listener = std::make_shared<bridge::Listener>();
  listener->local = local_end;
  listener->bridge_address = bridge_at->address;
  listener->needs_code = bridge::bridge_needs_code(bridge_at->address, !code_.empty());
  listener->code_given = !code_.empty();
  listener->code = bridge::normalized_pairing_code(code_);
  bridge::send_status(sender, "Waiting for the MSFS bridge on port " + std::to_string(port_) + "…");
  const LinkSender for_failure = sender;
  try {
    std::thread(bridge::run_worker, std::move(sender), listener, timings_,
                bridge::open_now(local_end, timings_.receive_timeout))
        .detach();
  } catch (const std::system_error& e) {
    bridge::send_status(for_failure, std::string("Can't start the bridge thread: ") + e.what());
    return;
  }
  listener_ = std::move(listener);
}

void BridgeLink::stop() {
  if (!listener_) return;
  listener_->stop.store(true);
  listener_.reset();
}

std::uint64_t BridgeLink::malformed_datagrams() const {
  return listener_ ? listener_->malformed.load() : 0;
}

std::uint64_t BridgeLink::refused_datagrams() const {
  return listener_ ? listener_->refused.load() : 0;
}

}  // namespace pelmora
