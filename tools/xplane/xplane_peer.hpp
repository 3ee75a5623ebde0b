// A stand-in for X-Plane's side of the dataref subscription: a UDP socket on
// 127.0.0.1 that takes "RREF" requests, remembers who sent them and answers with
// reply datagrams of index/value pairs. Used by the tests and the demo stand-in.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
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

class XPlanePeer {
 public:
  // Binds 127.0.0.1:`port`; 0 picks a free port.
  static std::expected<XPlanePeer, OsError> open(std::uint16_t port = 0);

  std::uint16_t port() const { return port_; }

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

  // The reply datagram for `pairs`, for tests that want to alter it.
  static std::vector<std::byte> encode_reply(std::span<const IndexValue> pairs);

 private:
  XPlanePeer(UdpSocket socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

  static std::optional<RrefRequestSeen> parse_request(std::span<const std::byte> datagram);

  UdpSocket socket_;
  std::uint16_t port_ = 0;
  std::vector<RrefRequestSeen> requests_;
  std::optional<Ipv4Endpoint> subscriber_;
};

}  // namespace pelmora::tools
