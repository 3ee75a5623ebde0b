// Deciding on the beacons heard.
#include "sim/xplane/beacon_watch.hpp"

#include "core/printable.hpp"
#include "sim/xplane/beacon.hpp"

namespace pelmora::xplane {

std::optional<BeaconNews> BeaconWatch::heard(std::span<const std::byte> datagram, const Ipv4Endpoint& from,
                                             const std::optional<std::array<std::uint8_t, 4>>& to,
                                             const Ipv4Endpoint& target) {
  if (to != group_) return std::nullopt;
  const auto beacon = read_beacon(datagram);
  if (!beacon || !is_flying_xplane(*beacon)) return std::nullopt;
  const Ipv4Endpoint found{from.address, beacon->port};
  if (found == target) return std::nullopt;
  const std::string name = printable(beacon->computer_name);
  if (!kept_) {
    return BeaconNews{.ask = found,
                      .status = "Found X-Plane on \"" + name + "\" at " + found.to_string() +
                                ": asking it, as no X-Plane has answered yet. If it isn't yours, name "
                                "your X-Plane PC."};
  }
  if (other_named_) return std::nullopt;
  other_named_ = true;
  return BeaconNews{.ask = std::nullopt,
                    .status = "Another X-Plane, on \"" + name + "\" at " + found.to_string() +
                              ", announces itself; this flight stays with the X-Plane at " +
                              kept_->to_string() + "."};
}

void BeaconWatch::answered(const Ipv4Endpoint& xplane) {
  if (!kept_) kept_ = xplane;
}

}  // namespace pelmora::xplane
