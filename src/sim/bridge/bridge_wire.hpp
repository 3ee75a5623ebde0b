// The datagrams between the MSFS bridge and the bridge link.
//
// Every datagram is little-endian and starts with the same 24-byte header:
//
//   offset size field
//        0    4 magic "PMBR"
//        4    2 version (u16), bridge_wire_version
//        6    1 kind (u8): 0 hello, 1 sample, 2 status, 3 aircraft title, 4 challenge, 5 hold
//        7    1 flags (u8): bit 0 authenticated; the other bits zero
//        8    8 session token (u64), drawn at random once per bridge run
//       16    8 sequence number (u64): 1 for the run's first datagram, one more
//               for each after it (a challenge: the link's own count)
//
// An authenticated datagram ends in a 16-byte tag: the first 16 bytes of the
// HMAC-SHA256, under a key of bridge_pairing.hpp, of everything before it.
//
// A session takes one round trip. The bridge announces its run every second with
// a hello (nothing between the header and the tag), so a link started later, or
// one that lost the bridge, finds it. The link answers each hello of the run it
// hears with a challenge (16 bytes new to this run of the link, its token the
// bridge's), sent from its own port to the port the hello came from. Hellos and challenges carry the run
// key's tag when the bridge is paired, no tag otherwise. Everything else the
// bridge sends is authenticated with the session key of the last challenge it
// took, so only the link that drew the challenge takes it.
//
// A sample's body is 106 bytes: twelve f64 fields in this order — t, lat, lon,
// alt_ft, gs_kts, ias_kts, vs_fpm, hdg, pitch, g, fuel_kg, sim_rate — then
// touchdown_fpm (f64, 0 when absent), then the flags (u16):
//
//   bit 0 on_ground, 1 slew, 2 overspeed, 3 stall, 4 crashed,
//   5 parking_brake, 6 engine_running, 7 touchdown_fpm present,
//   8 the first sample since MSFS was found again or left its menus
//
// Higher flag bits must be zero.
//
// A hold is one byte: 1 while MSFS holds the aircraft (paused, in its menus), 0
// when it lets go. The bridge's `t` orders its samples and spaces
// them; the link stamps them with its own clock.
//
// A status or an aircraft title is a length (u16) and that many bytes of UTF-8
// text, at most bridge_text_limit; nothing but the tag may follow the text.
//
// Anything else (another magic or version, a size that does not match its kind,
// an unknown kind or flag, a NaN or infinite field, a text too long) is malformed.
// Versions 1 (a 16-byte header without flags or sequence, no tag) and 2 (this
// header, but one-way: no challenge, every datagram under the run key) are told
// apart only to tell the pilot to update the bridge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/bridge/bridge_pairing.hpp"
#include "sim/link_message.hpp"

namespace pelmora {

// Where the link listens and the bridge sends unless told otherwise.
inline constexpr std::string_view default_bridge_host = "127.0.0.1";
inline constexpr std::uint16_t default_bridge_port = 49005;

}  // namespace pelmora

namespace pelmora::bridge {

inline constexpr std::uint16_t bridge_wire_version = 3;
inline constexpr std::size_t bridge_header_size = 24;
inline constexpr std::size_t bridge_tag_size = 16;
inline constexpr std::size_t bridge_sample_size = bridge_header_size + 13 * 8 + 2;
inline constexpr std::size_t bridge_text_limit = 512;
// The largest datagram of the format; a receive buffer one byte larger tells an
// oversized datagram from one that just fits.
inline constexpr std::size_t bridge_datagram_limit =
    bridge_header_size + 2 + bridge_text_limit + bridge_tag_size;

enum class WireKind : std::uint8_t {
  Hello = 0,
  Sample = 1,
  Status = 2,
  AircraftTitle = 3,
  Challenge = 4,
  Hold = 5
};

struct HelloDatagram {};
struct ChallengeDatagram {
  Challenge challenge{};
};

// What one datagram carries.
using BridgeContent = std::variant<HelloDatagram, ChallengeDatagram, LinkMessage>;

struct BridgeDatagram {
  std::uint64_t token = 0;
  std::uint64_t sequence = 0;
  bool authenticated = false;  // a tag was there; whether it matches is bridge_tag_matches's
  BridgeContent content;
};

// OldVersion: a bridge of format 1 or 2, which only an update of the bridge mends.
enum class WireError { Short, Foreign, OldVersion, Version, Kind, Size, Flags, NotFinite, TextTooLong };

// The datagrams of one bridge run, numbered in the order they are made: hellos
// under the run key when there is one, the messages under the session key.
class DatagramSealer {
 public:
  explicit DatagramSealer(std::uint64_t token, std::optional<DatagramKey> hello_key = std::nullopt);

  std::uint64_t token() const { return token_; }

  std::vector<std::byte> hello();

  // The key of the session a challenge opened; the messages wait for it.
  void set_session_key(const DatagramKey& key);
  bool has_session() const { return session_key_.has_value(); }

  // Nothing before a session. A status or title longer than the limit is cut at
  // the last whole UTF-8 character that fits.
  std::optional<std::vector<std::byte>> message(const LinkMessage& message);

 private:
  std::uint64_t token_;
  std::optional<DatagramKey> hello_key_;
  std::optional<DatagramKey> session_key_;
  std::uint64_t next_sequence_ = 1;
};

// The link's answer to a hello of run `token`, under `key` when the run is paired.
std::vector<std::byte> challenge_datagram(std::uint64_t token, std::uint64_t sequence,
                                          const Challenge& challenge, const std::optional<DatagramKey>& key);

// Reads a datagram without checking its tag (the key depends on the token).
std::expected<BridgeDatagram, WireError> decode_bridge_datagram(std::span<const std::byte> datagram);

// Whether an authenticated datagram's tag is the one `key` makes.
bool bridge_tag_matches(std::span<const std::byte> datagram, const DatagramKey& key);

}  // namespace pelmora::bridge
