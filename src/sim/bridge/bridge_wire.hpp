// The datagrams the MSFS bridge sends to the bridge link, one LinkMessage each.
//
// Every datagram is little-endian and starts with the same 16-byte header:
//
//   offset size field
//        0    4 magic "PMBR"
//        4    2 version (u16), bridge_wire_version
//        6    1 kind (u8): 0 hello, 1 sample, 2 status, 3 aircraft title
//        7    1 zero
//        8    8 session token (u64), drawn at random once per bridge run
//
// A hello has nothing after the header: the bridge announces its token with it
// every second, so a link started later, or one that lost the bridge, finds it.
//
// A sample is exactly 122 bytes: after the header, twelve f64 fields in this
// order — t, lat, lon, alt_ft, gs_kts, ias_kts, vs_fpm, hdg, pitch, g, fuel_kg,
// sim_rate — then touchdown_fpm (f64, 0 when absent), then the flags (u16):
//
//   bit 0 on_ground, 1 slew, 2 overspeed, 3 stall, 4 crashed,
//   5 parking_brake, 6 engine_running, 7 touchdown_fpm present
//
// Higher flag bits must be zero.
//
// A status or an aircraft title is the header, a length (u16) and that many
// bytes of UTF-8 text, at most bridge_text_limit; nothing may follow the text.
//
// Anything else (another magic or version, a size that does not match its kind,
// an unknown kind or flag, a NaN or infinite field, a text too long) is malformed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/link_message.hpp"

namespace pelmora {

// Where the link listens and the bridge sends unless told otherwise.
inline constexpr std::string_view default_bridge_host = "127.0.0.1";
inline constexpr std::uint16_t default_bridge_port = 49005;

}  // namespace pelmora

namespace pelmora::bridge {

inline constexpr std::uint16_t bridge_wire_version = 1;
inline constexpr std::size_t bridge_header_size = 16;
inline constexpr std::size_t bridge_sample_size = bridge_header_size + 13 * 8 + 2;
inline constexpr std::size_t bridge_text_limit = 512;
// The largest datagram of the format; a receive buffer one byte larger tells an
// oversized datagram from one that just fits.
inline constexpr std::size_t bridge_datagram_limit = bridge_header_size + 2 + bridge_text_limit;

enum class WireKind : std::uint8_t { Hello = 0, Sample = 1, Status = 2, AircraftTitle = 3 };

struct HelloDatagram {};

// What one datagram carries.
using BridgeContent = std::variant<HelloDatagram, LinkMessage>;

struct BridgeDatagram {
  std::uint64_t token = 0;
  BridgeContent content;
};

enum class WireError { Short, Foreign, Version, Kind, Size, Flags, NotFinite, TextTooLong };

// The datagram for `message` from the bridge run `token`; a status or title longer
// than the limit is cut at the last whole UTF-8 character that fits.
std::vector<std::byte> encode_bridge_message(std::uint64_t token, const LinkMessage& message);
std::vector<std::byte> encode_bridge_hello(std::uint64_t token);

std::expected<BridgeDatagram, WireError> decode_bridge_datagram(std::span<const std::byte> datagram);

}  // namespace pelmora::bridge
