// The "xplane" thread: keeps X-Plane subscribed, reads its replies and sends a
// sample for each one until the link stops or nobody receives the samples.
#pragma once

#include <memory>
#include <optional>

#include "platform/udp.hpp"
#include "sim/link_message.hpp"
#include "sim/xplane/subscription.hpp"
#include "sim/xplane/xplane_timings.hpp"

namespace pelmora::xplane {

// `beacons`, when given, is a socket that hears X-Plane's announcements: while
// nothing answers, the worker moves to an X-Plane it hears of.
void run_xplane_worker(LinkSender sender, std::shared_ptr<Subscription> subscription, XPlaneTimings timings,
                       std::optional<UdpSocket> beacons);

}  // namespace pelmora::xplane
