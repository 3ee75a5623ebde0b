// A stand-in for X-Plane's side of the dataref subscription: a UDP socket on
// 127.0.0.1 that takes "RREF" requests, remembers who sent them and answers with
// reply datagrams of index/value pairs. Used by the tests and the demo stand-in.
//
// X-Plane lists a port it receives on (49000) and a separate port it sends from
// (49001) in its network settings, and independent clients see replies arrive from
// the latter (github.com/Avacee/XPlane-Wireshark-Dissector-C, packet-xplane.c:
// "By default X-Plane receives user's packets on port 49000 and transmits on
// 49001"). So the peer answers from a second socket of its own unless told to
// answer from the port it listens on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/udp.hpp"

namespace pelmora::tools {

// One subscription request as it arrived.
struct RrefRequestSeen {
  std::int32_t frequency = 0;
  std::int32_t index = 0;
  std::string path;              // up to the first zero byte
  std::vector<std::byte> bytes;  // the whole datagram
  Ipv4Endpoint from;
};

struct IndexValue {
  std::int32_t index = 0;
  float value = 0.0f;
};

enum class ReplyFrom { OwnSendPort, ListeningPort };

class XPlanePeer {
 public:
  // Listens on 127.0.0.1:`port` and, unless told otherwise, answers from
  // 127.0.0.1:`send_port`; 0 picks a free port for either.
  static std::expected<XPlanePeer, OsError> open(std::uint16_t port = 0,
                                                 ReplyFrom reply_from = ReplyFrom::OwnSendPort,
                                                 std::uint16_t send_port = 0);

  std::uint16_t port() const { return port_; }
  // The port replies leave from.
  std::uint16_t send_port() const { return send_socket_ ? send_port_ : port_; }

  // Waits up to `timeout` for the next request; other datagrams are skipped. The
  // sender of a request becomes the subscriber that replies go to.
  std::optional<RrefRequestSeen> receive_request(std::chrono::milliseconds timeout);

  // Up to `count` requests, stopping early when `timeout` passes.
  std::vector<RrefRequestSeen> receive_requests(std::size_t count, std::chrono::milliseconds timeout);

  // Every request received so far, oldest first.
  const std::vector<RrefRequestSeen>& requests() const { return requests_; }
  // A peer that runs for hours forgets what it has already handled.
  void clear_requests() { requests_.clear(); }

  std::optional<Ipv4Endpoint> subscriber() const { return subscriber_; }

  // "RREF", one byte, then the pairs little-endian. False without a subscriber or on a send error.
  bool send_values(std::span<const IndexValue> pairs);
  bool send_raw(std::span<const std::byte> datagram);
  // From the reply port to anyone, for a beacon or a stranger's datagram.
  bool send_to(std::span<const std::byte> datagram, const Ipv4Endpoint& to);

  // The reply datagram for `pairs`, for tests that want to alter it.
  static std::vector<std::byte> encode_reply(std::span<const IndexValue> pairs);

  // X-Plane's beacon as X-Plane 12.1 sends it (minor version 2, with a RakNet port):
  // a master X-Plane receiving on `port`, on the computer `name`.
  // Layout: "BECN\0", major 1, minor 2, host id int32 1, version int32, role uint32 1,
  // port uint16, name zero-terminated, RakNet port uint16, little-endian and packed
  // (becn_struct of "Exchanging Data with X-Plane", as quoted by independent clients,
  // e.g. https://xppython3.readthedocs.io/en/latest/development/udp/index.html).
  static std::vector<std::byte> encode_beacon(std::uint16_t port, std::string_view name,
                                              std::uint32_t role = 1, std::int32_t application = 1);

 private:
  XPlanePeer(UdpSocket socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

  static std::optional<RrefRequestSeen> parse_request(std::span<const std::byte> datagram);

  UdpSocket socket_;
  std::uint16_t port_ = 0;
  std::optional<UdpSocket> send_socket_;
  std::uint16_t send_port_ = 0;
  std::vector<RrefRequestSeen> requests_;
  std::optional<Ipv4Endpoint> subscriber_;
};

}  // namespace pelmora::tools
