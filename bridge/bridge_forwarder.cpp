// Forwarding the MSFS link's messages as datagrams.
#include "bridge_forwarder.hpp"

#include <algorithm>
#include <array>

#include "platform/message_auth.hpp"
#include "sim/bridge/bridge_wire.hpp"

namespace pelmora {
namespace {

// Answers are small; a look for them gives up at once when none is there.
constexpr std::chrono::milliseconds answer_wait{1};
constexpr int answers_per_look = 16;

}  // namespace

std::string bridge_status_text(const std::string& status) {
  if (!status.starts_with("SimConnect.dll not found")) return status;
  return "SimConnect.dll not found, so MSFS can't be read. Put SimConnect.dll (from the MSFS SDK, "
         "SimConnect SDK\\lib) next to pelmora-msfs-bridge.exe.";
}

std::string bridge_console_line(const std::string& status) {
  if (status == "Looking for MSFS…" || status.starts_with("MSFS closed.")) return "Waiting for MSFS…";
  return status;
}

BridgeForwarder::BridgeForwarder(UdpSocket socket, Ipv4Endpoint to, bridge::BridgeRun run,
                                 std::function<void(std::string)> say, ForwarderTimings timings)
    : socket_(std::move(socket)), to_(to), run_(std::move(run)), say_(std::move(say)), timings_(timings) {}

void BridgeForwarder::run(LinkReceiver& messages, const std::atomic<bool>& stop) {
  say_("Sending to " + to_.to_string() + ".");
  (void)socket_.set_receive_timeout(answer_wait);
  started_ = Clock::now();
  auto next_hello = started_;
  while (!stop.load()) {
    const auto now = Clock::now();
    if (now >= next_hello) {
      send(run_.hello());
      next_hello = now + timings_.hello_every;
    }
    take_answers();
    hint_when_unanswered(now);
    auto [status, message] = messages.recv_until(std::min(next_hello, Clock::now() + timings_.answer_poll));
    if (status == RecvStatus::Closed) return;
    if (message) forward(*message);
  }
}

// A challenge opens a session: Pelmora hears only what comes under it, so what it
// should know first (the last status and title) goes again.
void BridgeForwarder::take_answers() {
  std::array<std::byte, bridge::bridge_datagram_limit + 1> buffer{};
  for (int i = 0; i < answers_per_look; ++i) {
    const auto received = socket_.recv_from(buffer);
    if (!received) return;
    if (received->truncated || !run_.take_answer(std::span<const std::byte>(buffer.data(), received->size)))
      continue;
    no_answer_said_ = false;
    say_("Heard by Pelmora at " + received->from.to_string() + ".");
    if (last_status_) send_message(StatusMessage{*last_status_});
    if (last_title_) send_message(AircraftTitleMessage{*last_title_});
  }
}

void BridgeForwarder::hint_when_unanswered(Clock::time_point now) {
  if (no_answer_said_ || run_.has_session() || now - started_ < timings_.no_answer_hint) return;
  no_answer_said_ = true;
  const std::string at = to_.to_string();
  if (run_.paired()) {
    say_(
        "No answer from Pelmora at " + at +
        " yet: check that it runs with \"MSFS (through the bridge)\" and this pairing code, that it is up to "
        "date, and that its firewall lets UDP port " +
        std::to_string(to_.port) + " in.");
  } else {
    say_("No answer from Pelmora at " + at +
         " yet: check that it runs with \"MSFS (through the bridge)\" and that it is up to date.");
  }
}

void BridgeForwarder::forward(const LinkMessage& message) {
  if (const auto* status = std::get_if<StatusMessage>(&message)) {
    const std::string text = bridge_status_text(status->text);
    std::string line = bridge_console_line(text);
    if (line != last_line_) {
      last_line_ = line;
      say_(std::move(line));
    }
    last_status_ = text;
    send_message(StatusMessage{text});
    return;
  }
  if (const auto* title = std::get_if<AircraftTitleMessage>(&message)) last_title_ = title->title;
  send_message(message);
}

// Before Pelmora has answered there is nobody to send to.
void BridgeForwarder::send_message(const LinkMessage& message) {
  if (auto datagram = run_.message(message)) send(*datagram);
}

// Nobody listening is normal (Pelmora not started yet); a failure is said once,
// until sending works again.
void BridgeForwarder::send(const std::vector<std::byte>& datagram) {
  const auto sent = socket_.send_to(datagram, to_);
  if (sent && send_failed_) say_("Sending to " + to_.to_string() + ".");
  if (!sent && !send_failed_) say_("Can't send to " + to_.to_string() + ": " + sent.error().text());
  send_failed_ = !sent;
}

std::optional<std::uint64_t> fresh_bridge_token() {
  const auto random = system_random_bytes();
  if (!random) return std::nullopt;
  std::uint64_t token = 0;
  for (int i = 0; i < 8; ++i) token |= std::to_integer<std::uint64_t>((*random)[i]) << (8 * i);
  return token;
}

bool bridge_signs(const Ipv4Endpoint& to, bool code_given) {
  return bridge::bridge_needs_code(to.address, code_given);
}

}  // namespace pelmora
