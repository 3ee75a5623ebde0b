// The parts of the UDP layer that are the same on every operating system.
#include "platform/udp.hpp"

namespace pelmora {

std::string Ipv4Endpoint::to_string() const {
  std::string text;
  for (std::uint8_t part : address) text += std::to_string(part) + '.';
  text.back() = ':';
  return text + std::to_string(port);
}

std::string OsError::text() const {
  return message + " (os error " + std::to_string(code) + ")";
}

std::expected<UdpSocket, OsError> UdpSocket::bind_any() {
  return bind(Ipv4Endpoint{});
}

}  // namespace pelmora
