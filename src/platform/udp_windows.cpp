// UDP sockets and name resolution on Winsock.
// winsock2.h first: the other socket headers build on it.
#include <winsock2.h>

#include <mswsock.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/udp.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {
namespace {

// Winsock needs one WSAStartup per process before any other call; it is never
// undone, since sockets may live until the process ends.
void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

OsError last_error() {
  const int code = WSAGetLastError();
  return OsError{code, win32::system_message(static_cast<unsigned long>(code))};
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

SOCKET sock(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// Without this, an ICMP "port unreachable" for an earlier datagram (X-Plane not
// running yet) makes the next receive fail at once instead of waiting.
void ignore_port_unreachable(SOCKET s) {
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
}

// Waits for a datagram as long as the receive timeout allows. The wait is done
// here rather than left to the socket option, which not every Windows
// implementation (Wine among them) honours for a blocking receive.
std::expected<void, OsError> wait_readable(SOCKET s) {
  DWORD timeout_ms = 0;
  int size = sizeof timeout_ms;
  if (getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout_ms), &size) != 0 ||
      timeout_ms == 0)
    return {};
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval limit{};
  limit.tv_sec = static_cast<long>(timeout_ms / 1000);
  limit.tv_usec = static_cast<long>((timeout_ms % 1000) * 1000);
  const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
  if (ready == SOCKET_ERROR) return std::unexpected(last_error());
  if (ready == 0) return std::unexpected(OsError{WSAETIMEDOUT, win32::system_message(WSAETIMEDOUT)});
  return {};
}

// WSARecvMsg, the receive that tells where a datagram was sent, is reached
// through the socket layer rather than linked by name; the same for every socket.
LPFN_WSARECVMSG recv_msg_function(SOCKET s) {
  static const LPFN_WSARECVMSG function = [s] {
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG found = nullptr;
    DWORD returned = 0;
    if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &found, sizeof found, &returned,
                 nullptr, nullptr) != 0)
      return LPFN_WSARECVMSG{nullptr};
    return found;
  }();
  return function;
}

std::expected<Received, OsError> recv_with_destination(SOCKET s, std::span<std::byte> buffer) {
  sockaddr_in from{};
  WSABUF data{.len = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), INT_MAX)),
              .buf = reinterpret_cast<char*>(buffer.data())};
  alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))]{};
  WSAMSG message{};
  message.name = reinterpret_cast<sockaddr*>(&from);
  message.namelen = sizeof from;
  message.lpBuffers = &data;
  message.dwBufferCount = 1;
  message.Control = WSABUF{.len = sizeof control, .buf = control};
  DWORD size = 0;
  Received received;
  if (recv_msg_function(s)(s, &message, &size, nullptr, nullptr) == SOCKET_ERROR) {
    // A datagram larger than the buffer arrives cut, reported as this error.
    if (WSAGetLastError() != WSAEMSGSIZE) return std::unexpected(last_error());
    size = data.len;
    received.truncated = true;
  }
  received.size = size;
  received.truncated = received.truncated || (message.dwFlags & MSG_TRUNC) != 0;
  received.from = from_sockaddr(from);
  for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr; c = WSA_CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO ||
        c->cmsg_len < WSA_CMSG_LEN(sizeof(IN_PKTINFO)))
      continue;
    IN_PKTINFO info{};
    std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
    std::array<std::uint8_t, 4> to{};
    std::memcpy(to.data(), &info.ipi_addr, 4);
    received.to = to;
  }
  return received;
}

}  // namespace

std::optional<Ipv4Endpoint> resolve_ipv4(std::string_view host_view, std::uint16_t port) {
  const std::string host(host_view);
  // an embedded NUL would silently resolve a different, shorter name
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  start_winsock();

  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    Ipv4Endpoint endpoint{.address = {}, .port = port};
    std::memcpy(endpoint.address.data(), &v4, 4);
    return endpoint;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::nullopt;

  const std::wstring wide_host = win32::widen(host);
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(wide_host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  std::optional<Ipv4Endpoint> first;
  for (const ADDRINFOW* it = found; it != nullptr; it = it->ai_next) {
    if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in addr{};
      std::memcpy(&addr, it->ai_addr, sizeof addr);
      first = from_sockaddr(addr);
      first->port = port;
      break;
    }
  }
  FreeAddrInfoW(found);
  return first;
}

std::expected<UdpSocket, OsError> UdpSocket::bind(const Ipv4Endpoint& local) {
  start_winsock();
  const SOCKET handle = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) return std::unexpected(last_error());
  UdpSocket socket(static_cast<Handle>(handle));
  // Windows would otherwise let another socket take over a port that is in use.
  BOOL exclusive = TRUE;
  setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  ignore_port_unreachable(handle);
  const sockaddr_in addr = to_sockaddr(local);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return std::unexpected(last_error());
  }
  return socket;
}

std::expected<UdpSocket, OsError> UdpSocket::bind_shared(const Ipv4Endpoint& local) {
  start_winsock();
  const SOCKET handle = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) return std::unexpected(last_error());
  UdpSocket socket(static_cast<Handle>(handle));
  BOOL reuse = TRUE;
  if (setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse) !=
      0) {
    return std::unexpected(last_error());
  }
  ignore_port_unreachable(handle);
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
  if (setsockopt(sock(handle_), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                 sizeof request) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, OsError> UdpSocket::report_destination() {
  if (recv_msg_function(sock(handle_)) == nullptr)
    return std::unexpected(OsError{WSAEOPNOTSUPP, win32::system_message(WSAEOPNOTSUPP)});
  const DWORD on = TRUE;
  if (setsockopt(sock(handle_), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on) != 0)
    return std::unexpected(last_error());
  reports_destination_ = true;
  return {};
}

void UdpSocket::close() {
  if (handle_ != invalid_handle) ::closesocket(sock(handle_));
  handle_ = invalid_handle;
}

std::expected<void, OsError> UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, MAXDWORD);
  const DWORD value = static_cast<DWORD>(ms);
  if (setsockopt(sock(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                 sizeof value) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, OsError> UdpSocket::send_to(std::span<const std::byte> datagram, const Ipv4Endpoint& to) {
  if (datagram.size() > static_cast<std::size_t>(INT_MAX))
    return std::unexpected(OsError{WSAEMSGSIZE, win32::system_message(WSAEMSGSIZE)});
  const sockaddr_in addr = to_sockaddr(to);
  const int sent =
      ::sendto(sock(handle_), reinterpret_cast<const char*>(datagram.data()),
               static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (sent == SOCKET_ERROR) return std::unexpected(last_error());
  return {};
}

std::expected<Received, OsError> UdpSocket::recv_from(std::span<std::byte> buffer) {
  if (auto waited = wait_readable(sock(handle_)); !waited) return std::unexpected(waited.error());
  if (reports_destination_) return recv_with_destination(sock(handle_), buffer);
  sockaddr_in from{};
  int from_length = sizeof from;
  const int capacity = static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX));
  const int size = ::recvfrom(sock(handle_), reinterpret_cast<char*>(buffer.data()), capacity, 0,
                              reinterpret_cast<sockaddr*>(&from), &from_length);
  if (size == SOCKET_ERROR) {
    // A datagram larger than the buffer arrives cut, reported as this error.
    if (WSAGetLastError() == WSAEMSGSIZE)
      return Received{static_cast<std::size_t>(capacity), true, from_sockaddr(from), std::nullopt};
    return std::unexpected(last_error());
  }
  return Received{static_cast<std::size_t>(size), false, from_sockaddr(from), std::nullopt};
}

std::expected<Ipv4Endpoint, OsError> UdpSocket::local_endpoint() const {
  sockaddr_in addr{};
  int length = sizeof addr;
  if (getsockname(sock(handle_), reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    return std::unexpected(last_error());
  }
  return from_sockaddr(addr);
}

}  // namespace pelmora
