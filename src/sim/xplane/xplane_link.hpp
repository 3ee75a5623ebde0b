// The simulator link that reads X-Plane over UDP with dataref subscriptions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/sim_link.hpp"
#include "sim/xplane/xplane_timings.hpp"

namespace pelmora {

namespace xplane {
class Subscription;
}

class XPlaneLink final : public SimLink {
 public:
  // `host` is trimmed; a blank one means this computer ("127.0.0.1"). Nothing
  // touches the network before `start`.
  XPlaneLink(std::string host, std::uint16_t port, XPlaneTimings timings = {});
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

 private:
  std::string host_;
  std::uint16_t port_;
  XPlaneTimings timings_;
  std::shared_ptr<xplane::Subscription> subscription_;  // present while running
};

}  // namespace pelmora
