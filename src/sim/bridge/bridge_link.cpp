// Listening for the bridge and turning its datagrams back into link messages.
#include "sim/bridge/bridge_link.hpp"

#include <array>
#include <optional>
#include <system_error>
#include <thread>

#include "core/text.hpp"
#include "platform/thread_name.hpp"
#include "sim/bridge/bridge_wire.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {
namespace bridge {

// What the link shares with its thread.
struct Listener {
  Ipv4Endpoint local;
  std::array<std::uint8_t, 4> bridge_address;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> malformed{0};
};

namespace {

using Clock = std::chrono::steady_clock;

class Worker {
 public:
  Worker(LinkSender sender, std::shared_ptr<Listener> listener, BridgeTimings timings,
         std::optional<UdpSocket> socket)
      : sender_(std::move(sender)),
        listener_(std::move(listener)),
        timings_(timings),
        socket_(std::move(socket)) {}

  void run() {
    if (!open()) return;
    while (!listener_->stop.load()) {
      notice_silence(Clock::now());
      auto datagram = receive();
      if (!datagram) continue;
      if (!on_datagram(*datagram)) return;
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

  void notice_silence(Clock::time_point now) {
    if (!token_ || now - last_heard_ <= timings_.silence) return;
    token_.reset();
    (void)sender_.send(StatusMessage{"Lost the MSFS bridge, waiting…"});
  }

  // The next datagram from the bridge's address, decoded; nothing on a timeout,
  // from anyone else, or malformed (then counted).
  std::optional<BridgeDatagram> receive() {
    const auto received = socket_->recv_from(buffer_);
    if (!received || received->from.address != listener_->bridge_address) return std::nullopt;
    auto decoded = received->truncated ? std::unexpected(WireError::Size)
                                       : decode_bridge_datagram({buffer_.data(), received->size});
    if (!decoded) {
      listener_->malformed.fetch_add(1);
      return std::nullopt;
    }
    return std::move(*decoded);
  }

  // False when nobody receives the messages any more.
  bool on_datagram(BridgeDatagram& datagram) {
    const auto now = Clock::now();
    // a bridge run is taken only while no other is heard, so a stale one
    // left running can't take over from the one the pilot started
    if (!token_ && std::holds_alternative<HelloDatagram>(datagram.content)) {
      token_ = datagram.token;
      last_heard_ = now;
      return sender_.send(StatusMessage{"Connected to the MSFS bridge."});
    }
    if (datagram.token != token_) return true;
    last_heard_ = now;
    auto* message = std::get_if<LinkMessage>(&datagram.content);
    if (message == nullptr || !within_flood_limit(now)) return true;
    return sender_.send(std::move(*message));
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
  std::optional<std::uint64_t> token_;  // the bridge run being heard
  Clock::time_point last_heard_;
  Clock::time_point window_start_;
  int in_window_ = 0;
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

BridgeLink::BridgeLink(std::string host, std::uint16_t port, BridgeTimings timings)
    : host_(bridge::host_or_local(host)), port_(port), timings_(timings) {}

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

}  // namespace pelmora
