// Starting and stopping the X-Plane link.
#include "sim/xplane/xplane_link.hpp"

#include <system_error>
#include <thread>

#include "core/text.hpp"
#include "platform/udp.hpp"
#include "sim/sim_table.hpp"
#include "sim/xplane/subscription.hpp"
#include "sim/xplane/xplane_worker.hpp"

namespace pelmora {
namespace {

std::string host_or_local(std::string_view host) {
  std::string trimmed = trim(host);
  return trimmed.empty() ? std::string(default_xplane_host) : trimmed;
}

void send_status(const LinkSender& sender, std::string text, bool problem = false) {
  (void)sender.send(StatusMessage{std::move(text), problem});
}

// Hearing beacons is a help, not a need: without the socket the link still asks
// this computer, so a failure here is not shown. A socket that can't tell where a
// datagram was sent could not tell a beacon from a forgery, so it isn't opened.
std::optional<UdpSocket> open_beacon_socket(const xplane::XPlaneDiscovery& discovery) {
  auto socket = UdpSocket::bind_shared(discovery.listen);
  if (!socket || !socket->report_destination()) return std::nullopt;
  if (discovery.join_group) (void)socket->join_multicast(discovery.group);
  // polled between replies, so it must not hold the worker up
  (void)socket->set_receive_timeout(std::chrono::milliseconds(1));
  return std::move(*socket);
}

}  // namespace

std::expected<Ipv4Endpoint, std::string> resolve_xplane_target(std::string_view host, std::uint16_t port) {
  const std::string target_host = host_or_local(host);
  if (auto target = resolve_ipv4(target_host, port)) return *target;
  return std::unexpected("Can't find the X-Plane PC \"" + target_host + "\".");
}

XPlaneLink::XPlaneLink(std::string host, std::uint16_t port, XPlaneTimings timings,
                       xplane::XPlaneDiscovery discovery, std::filesystem::path notes_folder)
    : host_(host_or_local(host)),
      port_(port),
      timings_(timings),
      discovery_(discovery),
      notes_folder_(std::move(notes_folder)),
      discovers_(trim(host).empty()) {}

XPlaneLink::~XPlaneLink() {
  stop();
}

std::string XPlaneLink::key() const {
  return std::string(sim_descriptor(SimChoice::XPlane).key);
}

std::string XPlaneLink::display_name() const {
  return std::string(sim_descriptor(SimChoice::XPlane).display_name);
}

void XPlaneLink::start(LinkSender sender) {
  if (subscription_) return;

  const auto target = resolve_xplane_target(host_, port_);
  if (!target) {
    send_status(sender, target.error(), true);
    return;
  }
  std::optional<xplane::SubscriptionNotes> notes;
  if (!notes_folder_.empty()) {
    notes.emplace(notes_folder_);
    // before this run's port is drawn, which could otherwise be a noted one
    (void)notes->cancel_left_over();
  }
  auto socket = UdpSocket::bind_any();
  if (!socket) {
    send_status(sender, "Can't open a network port for X-Plane: " + socket.error().text(), true);
    return;
  }
  // without the timeout a stop would wait for X-Plane's next datagram; still usable
  (void)socket->set_receive_timeout(timings_.receive_timeout);

  // every start gets its own stop flag, so a worker still winding down from an
  // earlier stop can't be revived by this one
  auto subscription = std::make_shared<xplane::Subscription>(std::move(*socket), *target,
                                                             xplane::random_index_base(), std::move(notes));
  // open before the pilot reads that X-Plane is looked for, so no beacon is missed
  std::optional<xplane::BeaconListener> beacons;
  if (discovers_) {
    if (auto beacon_socket = open_beacon_socket(discovery_))
      beacons = xplane::BeaconListener{std::move(*beacon_socket), discovery_.group};
  }
  send_status(sender, "Looking for X-Plane at " + target->to_string() + "…");
  const LinkSender for_failure = sender;
  try {
    std::thread(xplane::run_xplane_worker, std::move(sender), subscription, timings_, std::move(beacons))
        .detach();
  } catch (const std::system_error& e) {
    send_status(for_failure, std::string("Can't start the X-Plane thread: ") + e.what(), true);
    return;
  }
  subscription_ = std::move(subscription);
}

void XPlaneLink::stop() {
  if (!subscription_) return;
  subscription_->stop_and_cancel();
  subscription_.reset();
}

}  // namespace pelmora
