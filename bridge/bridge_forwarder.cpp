// Forwarding the MSFS link's messages as datagrams.
#include "bridge_forwarder.hpp"

#include "platform/message_auth.hpp"

#include "sim/bridge/bridge_wire.hpp"

namespace pelmora {

std::string bridge_status_text(const std::string& status) {
  if (!status.starts_with("SimConnect.dll not found")) return status;
  return "SimConnect.dll not found, so MSFS can't be read. Put SimConnect.dll (from the MSFS SDK, "
         "SimConnect SDK\\lib) next to pelmora-msfs-bridge.exe.";
}

std::string bridge_console_line(const std::string& status) {
  if (status == "Looking for MSFS…" || status.starts_with("MSFS closed.")) return "Waiting for MSFS…";
  return status;
}

BridgeForwarder::BridgeForwarder(UdpSocket socket, Ipv4Endpoint to, bridge::DatagramSealer sealer,
                                 std::function<void(std::string)> say, ForwarderTimings timings)
    : socket_(std::move(socket)),
      to_(to),
      sealer_(std::move(sealer)),
      say_(std::move(say)),
      timings_(timings) {}

void BridgeForwarder::run(LinkReceiver& messages, const std::atomic<bool>& stop) {
  say_("Sending to " + to_.to_string() + ".");
  auto next_hello = std::chrono::steady_clock::now();
  while (!stop.load()) {
    if (std::chrono::steady_clock::now() >= next_hello) {
      send(sealer_.hello());
      next_hello = std::chrono::steady_clock::now() + timings_.hello_every;
    }
    auto [status, message] = messages.recv_until(next_hello);
    if (status == RecvStatus::Closed) return;
    if (message) forward(*message);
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
    send(sealer_.message(StatusMessage{text}));
    return;
  }
  send(sealer_.message(message));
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
