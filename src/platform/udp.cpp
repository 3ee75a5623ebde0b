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

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : handle_(other.handle_), reports_destination_(other.reports_destination_) {
  other.handle_ = invalid_handle;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    reports_destination_ = other.reports_destination_;
    other.handle_ = invalid_handle;
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  close();
}

std::expected<UdpSocket, OsError> UdpSocket::bind_any() {
  return bind(Ipv4Endpoint{});
}

}  // namespace pelmora
