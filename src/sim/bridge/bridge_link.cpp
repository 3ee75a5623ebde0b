// Listening for the bridge and turning its datagrams back into link messages.
#include "sim/bridge/bridge_link.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/text.hpp"
#include "platform/message_auth.hpp"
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
  ChallengeSeed challenge_seed{};   // drawn for this run of the link
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> malformed{0};
  std::atomic<std::uint64_t> refused{0};
};

namespace {

using Clock = std::chrono::steady_clock;

// The runs whose challenges are remembered, so a bridge heard again after a
// silence goes on in its session; a run forgotten gets a fresh challenge.
constexpr std::size_t remembered_runs = 16;

// How far a paired bridge's clock may be from the one here: the five minutes
// Kerberos allows, far more than clocks set from the internet differ, far less
// than a recording played back later is behind.
constexpr double paired_clock_skew_s = 300.0;

std::string seconds_text(double t) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.10g", t);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string("?");
}

// A datagram of the format from the bridge's address.
struct Heard {
  BridgeDatagram datagram;
  std::span<const std::byte> bytes;
  Ipv4Endpoint from;
};

// What the link keeps of a bridge run it answered.
struct RunSession {
  Challenge challenge{};
  DatagramKey key{};
  // from the first datagram under the key on
  std::optional<SequenceWindow> window;
  // before it: the newest hello answered, and how many were
  std::uint64_t last_hello = 0;
  int unanswered_hellos = 0;
};

// The bridge sends a hello a second and, once it has the answer, what it has to
// say at once: after this many answers without a word back it can't hear them.
constexpr int unheard_after_hellos = 5;

class Worker {
 public:
  Worker(LinkSender sender, std::shared_ptr<Listener> listener, BridgeTimings timings,
         std::optional<UdpSocket> socket)
      : sender_(std::move(sender)),
        listener_(std::move(listener)),
        timings_(timings),
        socket_(std::move(socket)),
        clock_({.fresh_after_s = std::chrono::duration<double>(timings.silence).count(),
                .max_skew_s =
                    listener_->needs_code ? std::optional<double>(paired_clock_skew_s) : std::nullopt}) {}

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

  // The next datagram of the format from the bridge's address; nothing on a
  // timeout, from anyone else, or malformed (then counted).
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
    return std::optional<Heard>(std::in_place, std::move(*decoded), bytes, received->from);
  }

  // False when nobody receives the messages any more.
  bool on_datagram(Heard& heard) {
    if (std::holds_alternative<HelloDatagram>(heard.datagram.content)) return on_hello(heard);
    // a challenge is the link's to send, never the bridge's
    if (std::holds_alternative<ChallengeDatagram>(heard.datagram.content)) {
      listener_->malformed.fetch_add(1);
      return true;
    }
    return on_message(heard);
  }

  // A hello is answered with this link's challenge for its run: the run it
  // follows, or any while it follows none.
  bool on_hello(const Heard& heard) {
    const BridgeDatagram& hello = heard.datagram;
    if (!hello_authentic(heard)) {
      listener_->refused.fetch_add(1);
      return true;
    }
    if (token_ && hello.token != *token_) return name_foreign(heard.from);
    RunSession* run = session_of(hello.token);
    if (run == nullptr) return true;
    if (run->window) {
      // a run that took this link's challenge before: a new hello of its says it
      // is there (one sent again is no sign of it)
      if (!run->window->take(hello.sequence)) {
        listener_->refused.fetch_add(1);
        return true;
      }
      last_heard_ = Clock::now();
      if (!token_ && !take_run(hello.token)) return false;
    } else {
      if (hello.sequence <= run->last_hello) {
        listener_->refused.fetch_add(1);
        return true;
      }
      run->last_hello = hello.sequence;
      if (++run->unanswered_hellos == unheard_after_hellos) {
        say_once(unheard_said_,
                 "The MSFS bridge at " + heard.from.to_string() +
                     " says hello but doesn't take Pelmora's answer: check that its PC lets in UDP "
                     "from port " +
                     std::to_string(listener_->local.port) + " of this computer.");
      }
    }
    const auto answer = challenge_datagram(hello.token, ++challenges_sent_, run->challenge,
                                           listener_->needs_code ? run_key_of(hello.token) : std::nullopt);
    (void)socket_->send_to(answer, heard.from);
    return true;
  }

  bool hello_authentic(const Heard& heard) {
    if (!listener_->needs_code) {
      if (!heard.datagram.authenticated) return true;
      say_once(asks_for_code_said_, "The MSFS bridge at " + heard.from.to_string() +
                                        " asks for a pairing code: type the code it shows into Pelmora.");
      return false;
    }
    // without a usable code nothing is heard, as the pilot was told
    if (!secret_) return false;
    if (heard.datagram.authenticated) {
      const auto key = run_key_of(heard.datagram.token);
      if (key && bridge_tag_matches(heard.bytes, *key)) return true;
    }
    // while a paired bridge is heard, what doesn't match is someone else's
    if (token_) {
      say_once(forged_said_,
               "Datagrams from " + heard.from.to_string() +
                   " that don't carry the pairing code are ignored; the MSFS bridge paired with "
                   "it goes on.");
    } else if (!heard.datagram.authenticated) {
      say_once(without_code_said_,
               "The MSFS bridge at " + heard.from.to_string() + " sends without a pairing code; ignored.");
    } else {
      say_once(wrong_code_said_, "What " + heard.from.to_string() +
                                     " sends doesn't carry this pairing code, so it is ignored. If the MSFS "
                                     "bridge runs there, type the code it shows into Pelmora.");
    }
    return false;
  }

  // Derived once per run; a hello of another run costs one HMAC more.
  std::optional<DatagramKey> run_key_of(std::uint64_t token) {
    if (!secret_) return std::nullopt;
    if (!run_key_ || run_key_token_ != token) {
      run_key_ = run_key(*secret_, token);
      run_key_token_ = token;
    }
    return run_key_;
  }

  // The session of `token`, opened with a new challenge when it has none.
  RunSession* session_of(std::uint64_t token) {
    if (auto found = runs_.find(token); found != runs_.end()) return &found->second;
    const auto challenge = challenge_of(listener_->challenge_seed, token, ++sessions_opened_);
    const auto key = challenge ? session_key(secret_, token, *challenge) : std::nullopt;
    if (!key) return nullptr;
    if (runs_.size() >= remembered_runs) forget_a_run();
    RunSession& run = runs_[token];
    run.challenge = *challenge;
    run.key = *key;
    return &run;
  }

  void forget_a_run() {
    for (auto it = runs_.begin(); it != runs_.end(); ++it) {
      if (token_ == it->first) continue;
      runs_.erase(it);
      return;
    }
  }

  // Anything but a hello must come under the session key of this link's
  // challenge: a recording of any earlier run carries another.
  bool on_message(Heard& heard) {
    BridgeDatagram& datagram = heard.datagram;
    const auto found = runs_.find(datagram.token);
    if (found == runs_.end() || !datagram.authenticated ||
        !bridge_tag_matches(heard.bytes, found->second.key)) {
      listener_->refused.fetch_add(1);
      return true;
    }
    if (token_ && datagram.token != *token_) return name_foreign(heard.from);
    RunSession& run = found->second;
    if (!run.window) {
      run.window.emplace(datagram.sequence);
    } else if (!run.window->take(datagram.sequence)) {
      listener_->refused.fetch_add(1);
      return true;
    }
    const auto now = Clock::now();
    last_heard_ = now;
    // the first datagram in this link's session: the bridge is really there
    if (!token_ && !take_run(datagram.token)) return false;
    auto& message = std::get<LinkMessage>(datagram.content);
    if (!within_flood_limit(now)) return true;
    if (auto* sample = std::get_if<SampleMessage>(&message)) {
      if (!restamp(sample->sample)) return true;
      // The bridge heard again: whatever happened meanwhile, nobody saw it.
      if (std::exchange(rejoined_, false)) sample->reconnected = true;
    }
    if (const auto* hold = std::get_if<HoldMessage>(&message)) held_ = hold->held;
    return sender_.send(std::move(message));
  }

  bool name_foreign(const Ipv4Endpoint& from) {
    say_once(foreign_named_, "Another MSFS bridge is sending from " + from.to_string() + "; ignored.");
    return true;
  }

  bool take_run(std::uint64_t token) {
    if (token != last_run_) {
      clock_.new_run();
      out_of_line_said_ = false;
      far_off_said_ = false;
    }
    token_ = token;
    last_run_ = token;
    foreign_named_ = false;
    forged_said_ = false;
    rejoined_ = true;
    return sender_.send(StatusMessage{"Connected to the MSFS bridge."});
  }

  // False for a sample to drop: overtaken on the way, or its time out of line.
  bool restamp(FlightSample& sample) {
    const auto stamped = clock_.stamp(sample.t, arrival_seconds());
    if (stamped.verdict == SampleTime::OutOfLine && !out_of_line_said_) {
      out_of_line_said_ = true;
      (void)sender_.send(StatusMessage{"The MSFS bridge sent a sample stamped " + seconds_text(sample.t) +
                                       ", out of step with this computer's clock; ignored."});
    }
    if (stamped.verdict == SampleTime::FarOff && !far_off_said_) {
      far_off_said_ = true;
      const double minutes = std::round(std::abs(sample.t - arrival_seconds()) / 60.0);
      (void)sender_.send(
          StatusMessage{"The MSFS bridge's clock is " + seconds_text(minutes) +
                        " minutes away from this computer's, so its samples are ignored: set the "
                        "clocks of both computers right."});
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
  std::optional<DatagramKey> run_key_;
  std::uint64_t run_key_token_ = 0;
  std::optional<std::uint64_t> token_;  // the bridge run being heard
  std::optional<std::uint64_t> last_run_;
  std::map<std::uint64_t, RunSession> runs_;
  std::uint64_t challenges_sent_ = 0;
  // numbers the challenges, so a run forgotten and heard again gets another
  std::uint64_t sessions_opened_ = 0;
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
  bool far_off_said_ = false;
  bool old_bridge_said_ = false;
  bool asks_for_code_said_ = false;
  bool without_code_said_ = false;
  bool wrong_code_said_ = false;
  bool forged_said_ = false;
  bool unheard_said_ = false;
};

void run_worker(LinkSender sender, std::shared_ptr<Listener> listener, BridgeTimings timings,
                std::optional<UdpSocket> socket) {
  set_current_thread_name("bridge");
  Worker worker(std::move(sender), std::move(listener), timings, std::move(socket));
  worker.run();
  // before the worker lets go of its sender, which tells the tracker it is done
  release_thread_crypto_state();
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
  const auto seed = bridge::fresh_challenge_seed();
  if (!seed) {
    bridge::send_status(sender,
                        "Can't draw from the system's random source, so the MSFS bridge can't be heard.");
    return;
  }
  auto listener = std::make_shared<bridge::Listener>();
  listener->challenge_seed = *seed;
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
