// The X-Plane stand-in's socket work and datagram layouts.
#include "xplane/xplane_peer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pelmora::tools {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t request_size = 413;
constexpr std::size_t path_offset = 13;

void append_u32_le(std::vector<std::byte>& out, std::uint32_t bits) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>((bits >> (8 * i)) & 0xFFu));
}

std::int32_t read_i32_le(const std::byte* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::to_integer<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

std::expected<XPlanePeer, OsError> XPlanePeer::open(std::uint16_t port, ReplyFrom reply_from,
                                                    std::uint16_t send_port) {
  auto socket = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, port});
  if (!socket) return std::unexpected(socket.error());
  auto local = socket->local_endpoint();
  if (!local) return std::unexpected(local.error());
  XPlanePeer peer(std::move(*socket), local->port);
  if (reply_from == ReplyFrom::ListeningPort) return peer;
  auto sender = UdpSocket::bind(Ipv4Endpoint{{127, 0, 0, 1}, send_port});
  if (!sender) return std::unexpected(sender.error());
  auto sender_local = sender->local_endpoint();
  if (!sender_local) return std::unexpected(sender_local.error());
  peer.send_socket_ = std::move(*sender);
  peer.send_port_ = sender_local->port;
  return peer;
}

std::optional<RrefRequestSeen> XPlanePeer::parse_request(std::span<const std::byte> datagram) {
  if (datagram.size() != request_size || std::memcmp(datagram.data(), "RREF\0", 5) != 0) return std::nullopt;
  RrefRequestSeen request;
  request.frequency = read_i32_le(datagram.data() + 5);
  request.index = read_i32_le(datagram.data() + 9);
  const auto* path = reinterpret_cast<const char*>(datagram.data() + path_offset);
  request.path.assign(path, strnlen(path, request_size - path_offset));
  request.bytes.assign(datagram.begin(), datagram.end());
  return request;
}

std::optional<RrefRequestSeen> XPlanePeer::receive_request(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::array<std::byte, 2048> buffer{};
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (!socket_.set_receive_timeout(left)) return std::nullopt;
    const auto received = socket_.recv_from(buffer);
    if (!received || received->truncated) continue;
    auto request = parse_request(std::span(buffer.data(), received->size));
    if (!request) continue;
    request->from = received->from;
    subscriber_ = received->from;
    requests_.push_back(*request);
    return request;
  }
  return std::nullopt;
}

std::vector<RrefRequestSeen> XPlanePeer::receive_requests(std::size_t count,
                                                          std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::vector<RrefRequestSeen> seen;
  while (seen.size() < count) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) break;
    auto request = receive_request(left);
    if (!request) break;
    seen.push_back(std::move(*request));
  }
  return seen;
}

std::vector<std::byte> XPlanePeer::encode_reply(std::span<const IndexValue> pairs) {
  std::vector<std::byte> datagram = {std::byte{'R'}, std::byte{'R'}, std::byte{'E'}, std::byte{'F'},
                                     std::byte{','}};
  for (const IndexValue& pair : pairs) {
    append_u32_le(datagram, static_cast<std::uint32_t>(pair.index));
    append_u32_le(datagram, std::bit_cast<std::uint32_t>(pair.value));
  }
  return datagram;
}

std::vector<std::byte> XPlanePeer::encode_beacon(std::uint16_t port, std::string_view name,
                                                 std::uint32_t role, std::int32_t application) {
  constexpr std::int32_t version_12_1_0 = 121000;
  constexpr std::uint16_t raknet_port = 49010;
  std::vector<std::byte> datagram = {std::byte{'B'}, std::byte{'E'}, std::byte{'C'}, std::byte{'N'},
                                     std::byte{0},   std::byte{1},   std::byte{2}};
  append_u32_le(datagram, static_cast<std::uint32_t>(application));
  append_u32_le(datagram, static_cast<std::uint32_t>(version_12_1_0));
  append_u32_le(datagram, role);
  datagram.push_back(static_cast<std::byte>(port & 0xFFu));
  datagram.push_back(static_cast<std::byte>(port >> 8));
  for (char c : name) datagram.push_back(static_cast<std::byte>(c));
  datagram.push_back(std::byte{0});
  datagram.push_back(static_cast<std::byte>(raknet_port & 0xFFu));
  datagram.push_back(static_cast<std::byte>(raknet_port >> 8));
  return datagram;
}

bool XPlanePeer::send_values(std::span<const IndexValue> pairs) {
  return send_raw(encode_reply(pairs));
}

bool XPlanePeer::send_raw(std::span<const std::byte> datagram) {
  if (!subscriber_) return false;
  return send_to(datagram, *subscriber_);
}

bool XPlanePeer::send_to(std::span<const std::byte> datagram, const Ipv4Endpoint& to) {
  UdpSocket& from = send_socket_ ? *send_socket_ : socket_;
  return from.send_to(datagram, to).has_value();
}

}  // namespace pelmora::tools
