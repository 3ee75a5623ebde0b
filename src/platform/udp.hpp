// UDP sockets and IPv4 name resolution, kept small so each operating system needs
// only its own udp_<platform>.cpp behind this header.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelmora {

struct Ipv4Endpoint {
  std::array<std::uint8_t, 4> address{};
  std::uint16_t port = 0;

  // "192.168.1.20:49000"
  std::string to_string() const;
  bool operator==(const Ipv4Endpoint&) const = default;
};

// A failed system call: the system's message and error number.
struct OsError {
  int code = 0;
  std::string message;

  // "Address already in use (os error 98)"
  std::string text() const;
};

// The first IPv4 address of `host` in the resolver's order. An IPv4 literal gives
// itself; an IPv6 literal or a name without IPv4 addresses gives nothing.
std::optional<Ipv4Endpoint> resolve_ipv4(std::string_view host, std::uint16_t port);

struct Received {
  std::size_t size = 0;    // bytes written to the buffer
  bool truncated = false;  // the datagram did not fit and was cut
  Ipv4Endpoint from;
  // The address the datagram was sent to, on a socket that reports it (and when
  // the system told): a multicast group, or an address of this computer.
  std::optional<std::array<std::uint8_t, 4>> to;
};

class UdpSocket {
 public:
  // Bound to `local`; port 0 lets the system choose. No address reuse, so a port
  // in use by another socket is an error.
  static std::expected<UdpSocket, OsError> bind(const Ipv4Endpoint& local);
  // 0.0.0.0:0 — every local interface, a port the system chooses.
  static std::expected<UdpSocket, OsError> bind_any();
  // Bound to `local` with address reuse, so that several programs on one computer can
  // all hear a multicast announcement on the same port.
  static std::expected<UdpSocket, OsError> bind_shared(const Ipv4Endpoint& local);

  // Receives what is sent to the multicast `group` on the default interface.
  std::expected<void, OsError> join_multicast(const std::array<std::uint8_t, 4>& group);

  // From now on each datagram received says where it was sent (Received::to), so
  // one sent to a multicast group is told from one sent to this computer alone.
  std::expected<void, OsError> report_destination();

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // Receives give up after `timeout`; zero would mean never, so it is raised to 1 ms.
  std::expected<void, OsError> set_receive_timeout(std::chrono::milliseconds timeout);

  std::expected<void, OsError> send_to(std::span<const std::byte> datagram, const Ipv4Endpoint& to);

  // One datagram, waiting at most the receive timeout. A timeout is an error too.
  std::expected<Received, OsError> recv_from(std::span<std::byte> buffer);

  std::expected<Ipv4Endpoint, OsError> local_endpoint() const;

  // Sending and receiving from two threads at once on one socket is safe.
 private:
  using Handle = std::intptr_t;
  explicit UdpSocket(Handle handle) : handle_(handle) {}
  void close();

  static constexpr Handle invalid_handle = -1;
  Handle handle_ = invalid_handle;
  bool reports_destination_ = false;
};

}  // namespace pelmora
