// Forwarding the MSFS link's messages as datagrams.
#include "bridge_forwarder.hpp"

#include <random>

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

BridgeForwarder::BridgeForwarder(UdpSocket socket, Ipv4Endpoint to, std::uint64_t token,
                                 std::function<void(std::string)> say, ForwarderTimings timings)
    : socket_(std::move(socket)), to_(to), token_(token), say_(std::move(say)), timings_(timings) {}

void BridgeForwarder::run(LinkReceiver& messages, const std::atomic<bool>& stop) {
  say_("Sending to " + to_.to_string() + ".");
  auto next_hello = std::chrono::steady_clock::now();
  while (!stop.load()) {
    if (std::chrono::steady_clock::now() >= next_hello) {
      send(bridge::encode_bridge_hello(token_));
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
    send(bridge::encode_bridge_message(token_, StatusMessage{text}));
    return;
  }
  send(bridge::encode_bridge_message(token_, message));
}

// Nobody listening is normal (Pelmora not started yet); a failure is said once,
// until sending works again.
void BridgeForwarder::send(const std::vector<std::byte>& datagram) {
  const auto sent = socket_.send_to(datagram, to_);
  if (sent && send_failed_) say_("Sending to " + to_.to_string() + ".");
  if (!sent && !send_failed_) say_("Can't send to " + to_.to_string() + ": " + sent.error().text());
  send_failed_ = !sent;
}

std::uint64_t fresh_bridge_token() {
  std::random_device source;
  const auto high = static_cast<std::uint64_t>(source()) << 32;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return (high | source()) ^ now;
}

}  // namespace pelmora
