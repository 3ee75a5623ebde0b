// UDP sockets and name resolution with BSD sockets.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/udp.hpp"

namespace pelmora {
namespace {

OsError last_error() {
  const int code = errno;
  return OsError{code, std::system_category().message(code)};
}

sockaddr_in to_sockaddr(const Ipv4Endpoint& endpoint) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(endpoint.port);
  std::memcpy(&addr.sin_addr, endpoint.address.data(), 4);
  return addr;
}

Ipv4Endpoint from_sockaddr(const sockaddr_in& addr) {
  Ipv4Endpoint endpoint;
  std::memcpy(endpoint.address.data(), &addr.sin_addr, 4);
  endpoint.port = ntohs(addr.sin_port);
  return endpoint;
}

int fd(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

std::optional<Ipv4Endpoint> resolve_ipv4(std::string_view host_view, std::uint16_t port) {
  const std::string host(host_view);
  // an embedded NUL would silently resolve a different, shorter name
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;

  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    Ipv4Endpoint endpoint{.address = {}, .port = port};
    std::memcpy(endpoint.address.data(), &v4, 4);
    return endpoint;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::nullopt;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  std::optional<Ipv4Endpoint> first;
  for (const addrinfo* it = found; it != nullptr; it = it->ai_next) {
    if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in addr{};
      std::memcpy(&addr, it->ai_addr, sizeof addr);
      first = from_sockaddr(addr);
      first->port = port;
      break;
    }
  }
  freeaddrinfo(found);
  return first;
}

std::expected<UdpSocket, OsError> UdpSocket::bind(const Ipv4Endpoint& local) {
  const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (handle < 0) return std::unexpected(last_error());
  UdpSocket socket(handle);
  const sockaddr_in addr = to_sockaddr(local);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return std::unexpected(last_error());
  }
  return socket;
}

std::expected<UdpSocket, OsError> UdpSocket::bind_shared(const Ipv4Endpoint& local) {
  const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (handle < 0) return std::unexpected(last_error());
  UdpSocket socket(handle);
  const int on = 1;
  if (setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return std::unexpected(last_error());
  const sockaddr_in addr = to_sockaddr(local);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return std::unexpected(last_error());
  }
  return socket;
}

std::expected<void, OsError> UdpSocket::join_multicast(const std::array<std::uint8_t, 4>& group) {
  ip_mreq request{};
  std::memcpy(&request.imr_multiaddr.s_addr, group.data(), 4);
  request.imr_interface.s_addr = htonl(INADDR_ANY);
  if (setsockopt(fd(handle_), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, OsError> UdpSocket::report_destination() {
  const int on = 1;
  if (setsockopt(fd(handle_), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0)
    return std::unexpected(last_error());
  reports_destination_ = true;
  return {};
}

void UdpSocket::close() {
  if (handle_ != invalid_handle) ::close(fd(handle_));
  handle_ = invalid_handle;
}

std::expected<void, OsError> UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  const auto ms = std::max<std::chrono::milliseconds::rep>(timeout.count(), 1);
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (setsockopt(fd(handle_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, OsError> UdpSocket::send_to(std::span<const std::byte> datagram, const Ipv4Endpoint& to) {
  const sockaddr_in addr = to_sockaddr(to);
  const ssize_t sent = ::sendto(fd(handle_), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (sent < 0) return std::unexpected(last_error());
  return {};
}

std::expected<Received, OsError> UdpSocket::recv_from(std::span<std::byte> buffer) {
  sockaddr_in from{};
  iovec io{.iov_base = buffer.data(), .iov_len = buffer.size()};
  alignas(cmsghdr) std::byte control[CMSG_SPACE(sizeof(in_pktinfo))]{};
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  if (reports_destination_) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  const ssize_t size = ::recvmsg(fd(handle_), &message, 0);
  if (size < 0) return std::unexpected(last_error());
  Received received{static_cast<std::size_t>(size), (message.msg_flags & MSG_TRUNC) != 0, from_sockaddr(from),
                    std::nullopt};
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO ||
        c->cmsg_len < CMSG_LEN(sizeof(in_pktinfo)))
      continue;
    in_pktinfo info{};
    std::memcpy(&info, CMSG_DATA(c), sizeof info);
    // the header's destination, which for a multicast datagram is the group
    std::array<std::uint8_t, 4> to{};
    std::memcpy(to.data(), &info.ipi_addr, 4);
    received.to = to;
  }
  return received;
}

std::expected<Ipv4Endpoint, OsError> UdpSocket::local_endpoint() const {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  if (getsockname(fd(handle_), reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    return std::unexpected(last_error());
  }
  return from_sockaddr(addr);
}

}  // namespace pelmora
