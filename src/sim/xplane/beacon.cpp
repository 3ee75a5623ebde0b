// Decoding X-Plane's beacon, independent of the host's byte order.
#include "sim/xplane/beacon.hpp"

#include <cstring>

namespace pelmora::xplane {
namespace {

constexpr std::size_t header_size = 5;
constexpr std::size_t fields_size = 16;  // up to and with the port
constexpr std::size_t longest_name = 500;

std::uint32_t get_le(const std::byte* in, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::to_integer<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

std::optional<XPlaneBeacon> read_beacon(std::span<const std::byte> datagram) {
  if (datagram.size() < header_size + fields_size ||
      std::memcmp(datagram.data(), "BECN\0", header_size) != 0) {
    return std::nullopt;
  }
  const std::byte* at = datagram.data() + header_size;
  XPlaneBeacon beacon;
  beacon.major_version = static_cast<std::uint8_t>(get_le(at, 1));
  beacon.minor_version = static_cast<std::uint8_t>(get_le(at + 1, 1));
  beacon.application = static_cast<std::int32_t>(get_le(at + 2, 4));
  beacon.version = static_cast<std::int32_t>(get_le(at + 6, 4));
  beacon.role = get_le(at + 10, 4);
  beacon.port = static_cast<std::uint16_t>(get_le(at + 14, 2));
  const auto* name = reinterpret_cast<const char*>(at + fields_size);
  const std::size_t room = std::min(longest_name, datagram.size() - header_size - fields_size);
  beacon.computer_name.assign(name, strnlen(name, room));
  return beacon;
}

bool is_flying_xplane(const XPlaneBeacon& beacon) {
  constexpr std::int32_t xplane_itself = 1;
  constexpr std::uint32_t master = 1;
  return beacon.major_version == 1 && beacon.application == xplane_itself && beacon.role == master &&
         beacon.port != 0;
}

}  // namespace pelmora::xplane
