// The simulator link that reads X-Plane over UDP with dataref subscriptions.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/udp.hpp"
#include "sim/sim_link.hpp"
#include "sim/xplane/beacon.hpp"
#include "sim/xplane/xplane_timings.hpp"

namespace pelmora {

namespace xplane {
class Subscription;
}

// Where a link for `host` and `port` sends its requests: the host trimmed, blank
// meaning this computer. When it gives no IPv4 address, the text the link shows
// ("Can't find the X-Plane PC \"{host}\"."), so a caller that looks first can say
// exactly what the link would.
std::expected<Ipv4Endpoint, std::string> resolve_xplane_target(std::string_view host, std::uint16_t port);

class XPlaneLink final : public SimLink {
 public:
  // `host` is trimmed; a blank one means this computer ("127.0.0.1") and, as well,
  // any X-Plane that announces itself on the network (`discovery`): the link asks
  // this computer at once and moves to an announced X-Plane while nothing answers.
  // Nothing touches the network before `start`. With `notes_folder` (the state
  // folder) the subscription is noted there while it runs, and `start` first
  // cancels those a killed run left behind.
  XPlaneLink(std::string host, std::uint16_t port, XPlaneTimings timings = {},
             xplane::XPlaneDiscovery discovery = {}, std::filesystem::path notes_folder = {});
  ~XPlaneLink() override;
  XPlaneLink(const XPlaneLink&) = delete;
  XPlaneLink& operator=(const XPlaneLink&) = delete;

  // From the simulator table.
  std::string key() const override;
  std::string display_name() const override;

  // Resolves the host, opens a local port and starts the "xplane" thread. Ignored
  // while the link runs.
  void start(LinkSender sender) override;

  // Cancels the subscription and lets go of the socket; the thread ends within one
  // receive timeout.
  void stop() override;

  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  // Whether the link listens for X-Plane's beacon: the host was left blank.
  bool discovers() const { return discovers_; }

 private:
  std::string host_;
  std::uint16_t port_;
  XPlaneTimings timings_;
  xplane::XPlaneDiscovery discovery_;
  std::filesystem::path notes_folder_;
  bool discovers_ = false;
  std::shared_ptr<xplane::Subscription> subscription_;  // present while running
};

}  // namespace pelmora
