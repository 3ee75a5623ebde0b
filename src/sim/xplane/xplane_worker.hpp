// The "xplane" thread: keeps X-Plane subscribed, reads its replies and sends a
// sample for each one until the link stops or nobody receives the samples.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/udp.hpp"
#include "sim/link_message.hpp"
#include "sim/xplane/subscription.hpp"
#include "sim/xplane/xplane_timings.hpp"

namespace pelmora::xplane {

// A socket that hears X-Plane's announcements, and the group they are sent to.
struct BeaconListener {
  UdpSocket socket;
  std::array<std::uint8_t, 4> group;
};

// `beacons`, when given: while no X-Plane has answered, the worker moves to one
// that announces itself on the group.
void run_xplane_worker(LinkSender sender, std::shared_ptr<Subscription> subscription, XPlaneTimings timings,
                       std::optional<BeaconListener> beacons);

}  // namespace pelmora::xplane
