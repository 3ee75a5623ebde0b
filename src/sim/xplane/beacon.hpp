// X-Plane's announcement of itself on the local network ("BECN"), sent about once a
// second to the multicast group 239.255.1.1, port 49707, by every running X-Plane.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/udp.hpp"

namespace pelmora::xplane {

struct XPlaneBeacon {
  std::uint8_t major_version = 0;
  std::uint8_t minor_version = 0;
  std::int32_t application = 0;  // 1 X-Plane, 2 Plane Maker
  std::int32_t version = 0;      // 120100 for 12.1.0
  std::uint32_t role = 0;        // 1 master, 2 external visual, 3 IOS
  std::uint16_t port = 0;        // where X-Plane receives, 49000 by default
  std::string computer_name;
};

// "BECN", a zero byte, then the packed little-endian fields and the zero-terminated
// computer name. Nothing for anything else, or a beacon cut short before its port.
std::optional<XPlaneBeacon> read_beacon(std::span<const std::byte> datagram);

// The X-Plane a pilot flies in: the simulator itself (not Plane Maker), as the master
// machine (not an external visual or an instructor station).
bool is_flying_xplane(const XPlaneBeacon& beacon);

// Where the link listens for beacons. Only a beacon sent to the group counts; tests
// on this machine don't join it (that would reach the real network) and see their
// beacons to a port of 127.0.0.1 refused, while those in a network namespace of
// their own join it.
struct XPlaneDiscovery {
  Ipv4Endpoint listen{{0, 0, 0, 0}, 49707};
  std::array<std::uint8_t, 4> group{239, 255, 1, 1};
  bool join_group = true;
};

}  // namespace pelmora::xplane
