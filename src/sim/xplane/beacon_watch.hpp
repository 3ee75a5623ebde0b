// What the X-Plane link makes of the beacons it hears. A beacon is believed only
// when it arrived on X-Plane's multicast group (a datagram sent to this computer
// alone is someone pretending), and only moves a flight that no X-Plane has
// answered yet: once one has, the flight stays with it, through losses too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/udp.hpp"

namespace pelmora::xplane {

// What a beacon leads to: an X-Plane to ask instead, or only a line for the pilot.
struct BeaconNews {
  std::optional<Ipv4Endpoint> ask;
  std::string status;
};

class BeaconWatch {
 public:
  explicit BeaconWatch(std::array<std::uint8_t, 4> group) : group_(group) {}

  // One datagram from the beacon port, sent by `from` to `to` (nullopt when the
  // system didn't say), while the link asks `target`. Nothing for anything that
  // is no beacon of a flying X-Plane on the group, for the X-Plane already asked,
  // and for what was said before.
  std::optional<BeaconNews> heard(std::span<const std::byte> datagram, const Ipv4Endpoint& from,
                                  const std::optional<std::array<std::uint8_t, 4>>& to,
                                  const Ipv4Endpoint& target);

  // An X-Plane at `xplane` answered: from now on beacons move nothing.
  void answered(const Ipv4Endpoint& xplane);

 private:
  std::array<std::uint8_t, 4> group_;
  std::optional<Ipv4Endpoint> kept_;  // the X-Plane that answered
  bool other_named_ = false;
};

}  // namespace pelmora::xplane
