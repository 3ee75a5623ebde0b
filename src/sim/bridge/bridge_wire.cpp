// Encoding and checking the bridge's datagrams, whatever this machine's byte order.
#include "sim/bridge/bridge_wire.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace pelmora::bridge {
namespace {

constexpr std::string_view magic = "PMBR";
constexpr std::uint16_t oldest_wire_version = 1;
constexpr std::uint8_t authenticated_flag = 1u << 0;
constexpr std::size_t flags_offset = 7;
constexpr std::uint16_t known_flags = 0x1FF;
constexpr std::uint16_t touchdown_flag = 1u << 7;
constexpr std::uint16_t reconnected_flag = 1u << 8;

class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(static_cast<std::byte>(v)); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u64(std::uint64_t v) { le(v, 8); }
  void f64(double v) { le(std::bit_cast<std::uint64_t>(v), 8); }
  void raw(std::string_view text) {
    for (const char c : text) bytes_.push_back(static_cast<std::byte>(c));
  }
  std::vector<std::byte> take() { return std::move(bytes_); }

 private:
  void le(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFFu));
  }
  std::vector<std::byte> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
  std::uint64_t u64() { return le(8); }
  double f64() { return std::bit_cast<double>(le(8)); }
  std::string text(std::size_t size) {
    std::string out(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return out;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  // Callers check the size first.
  std::uint64_t le(int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= std::to_integer<std::uint64_t>(bytes_[at_ + i]) << (8 * i);
    at_ += size;
    return v;
  }
  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

void header(Writer& out, std::uint64_t token, std::uint64_t sequence, WireKind kind) {
  out.raw(magic);
  out.u16(bridge_wire_version);
  out.u8(static_cast<std::uint8_t>(kind));
  out.u8(0);
  out.u64(token);
  out.u64(sequence);
}

std::optional<Sha256Digest> tag_of(std::span<const std::byte> covered, const DatagramKey& key) {
  return hmac_sha256(key, covered);
}

// The longest prefix within the limit that does not split a UTF-8 character.
std::string_view bounded_text(std::string_view text) {
  if (text.size() <= bridge_text_limit) return text;
  std::size_t end = bridge_text_limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  return text.substr(0, end);
}

void text_body(Writer& out, std::string_view text) {
  const std::string_view bounded = bounded_text(text);
  out.u16(static_cast<std::uint16_t>(bounded.size()));
  out.raw(bounded);
}

std::uint16_t flags_of(const SampleMessage& m) {
  const FlightSample& s = m.sample;
  const bool bits[] = {s.on_ground,  s.slew,          s.overspeed,      s.stall,
                       s.crashed,    s.parking_brake, s.engine_running, s.touchdown_fpm.has_value(),
                       m.reconnected};
  std::uint16_t flags = 0;
  for (std::size_t i = 0; i < std::size(bits); ++i) {
    if (bits[i]) flags |= static_cast<std::uint16_t>(1u << i);
  }
  return flags;
}

void sample_body(Writer& out, const SampleMessage& m) {
  const FlightSample& s = m.sample;
  for (const double v : {s.t, s.lat, s.lon, s.alt_ft, s.gs_kts, s.ias_kts, s.vs_fpm, s.hdg, s.pitch, s.g,
                         s.fuel_kg, s.sim_rate, s.touchdown_fpm.value_or(0.0)}) {
    out.f64(v);
  }
  out.u16(flags_of(m));
}

std::expected<LinkMessage, WireError> read_sample(Reader& in) {
  if (in.left() != bridge_sample_size - bridge_header_size) return std::unexpected(WireError::Size);
  FlightSample s;
  double* const fields[] = {&s.t,      &s.lat, &s.lon,   &s.alt_ft, &s.gs_kts,  &s.ias_kts,
                            &s.vs_fpm, &s.hdg, &s.pitch, &s.g,      &s.fuel_kg, &s.sim_rate};
  for (double* field : fields) *field = in.f64();
  const double touchdown = in.f64();
  const std::uint16_t flags = in.u16();
  if ((flags & ~known_flags) != 0) return std::unexpected(WireError::Flags);
  for (const double* field : fields) {
    if (!std::isfinite(*field)) return std::unexpected(WireError::NotFinite);
  }
  if ((flags & touchdown_flag) != 0) {
    if (!std::isfinite(touchdown)) return std::unexpected(WireError::NotFinite);
    s.touchdown_fpm = touchdown;
  }
  bool* const bits[] = {&s.on_ground, &s.slew,          &s.overspeed,     &s.stall,
                        &s.crashed,   &s.parking_brake, &s.engine_running};
  for (std::size_t i = 0; i < std::size(bits); ++i) *bits[i] = (flags & (1u << i)) != 0;
  return SampleMessage{.sample = s, .reconnected = (flags & reconnected_flag) != 0};
}

std::expected<LinkMessage, WireError> read_hold(Reader& in) {
  if (in.left() != 1) return std::unexpected(WireError::Size);
  const std::uint8_t held = in.u8();
  if (held > 1) return std::unexpected(WireError::Flags);
  return HoldMessage{held == 1};
}

std::expected<std::string, WireError> read_text(Reader& in) {
  if (in.left() < 2) return std::unexpected(WireError::Size);
  const std::size_t size = in.u16();
  if (size > bridge_text_limit) return std::unexpected(WireError::TextTooLong);
  if (in.left() != size) return std::unexpected(WireError::Size);
  return in.text(size);
}

// Should the library fail, the tag stays zero and the datagram is refused where
// it arrives, as a damaged one would be.
std::vector<std::byte> sealed(std::vector<std::byte> datagram, const std::optional<DatagramKey>& key) {
  if (!key) return datagram;
  datagram[flags_offset] = std::byte{authenticated_flag};
  const auto tag = tag_of(datagram, *key);
  for (std::size_t i = 0; i < bridge_tag_size; ++i) datagram.push_back(tag ? (*tag)[i] : std::byte{0});
  return datagram;
}

}  // namespace

DatagramSealer::DatagramSealer(std::uint64_t token, std::optional<DatagramKey> hello_key)
    : token_(token), hello_key_(hello_key) {}

std::vector<std::byte> DatagramSealer::hello() {
  Writer out;
  header(out, token_, next_sequence_++, WireKind::Hello);
  return sealed(out.take(), hello_key_);
}

void DatagramSealer::set_session_key(const DatagramKey& key) {
  session_key_ = key;
}

std::optional<std::vector<std::byte>> DatagramSealer::message(const LinkMessage& message) {
  if (!session_key_) return std::nullopt;
  Writer out;
  const std::uint64_t sequence = next_sequence_++;
  if (const auto* sample = std::get_if<SampleMessage>(&message)) {
    header(out, token_, sequence, WireKind::Sample);
    sample_body(out, *sample);
  } else if (const auto* status = std::get_if<StatusMessage>(&message)) {
    header(out, token_, sequence, WireKind::Status);
    text_body(out, status->text);
  } else if (const auto* hold = std::get_if<HoldMessage>(&message)) {
    header(out, token_, sequence, WireKind::Hold);
    out.u8(hold->held ? 1 : 0);
  } else {
    header(out, token_, sequence, WireKind::AircraftTitle);
    text_body(out, std::get<AircraftTitleMessage>(message).title);
  }
  return sealed(out.take(), session_key_);
}

std::vector<std::byte> challenge_datagram(std::uint64_t token, std::uint64_t sequence,
                                          const Challenge& challenge, const std::optional<DatagramKey>& key) {
  Writer out;
  header(out, token, sequence, WireKind::Challenge);
  for (const std::byte b : challenge) out.u8(std::to_integer<std::uint8_t>(b));
  return sealed(out.take(), key);
}

bool bridge_tag_matches(std::span<const std::byte> datagram, const DatagramKey& key) {
  if (datagram.size() < bridge_header_size + bridge_tag_size) return false;
  if ((std::to_integer<std::uint8_t>(datagram[flags_offset]) & authenticated_flag) == 0) return false;
  const auto covered = datagram.first(datagram.size() - bridge_tag_size);
  const auto tag = tag_of(covered, key);
  return tag && same_bytes(std::span(*tag).first(bridge_tag_size), datagram.last(bridge_tag_size));
}

std::expected<BridgeDatagram, WireError> decode_bridge_datagram(std::span<const std::byte> datagram) {
  // a version-1 header is shorter, and still to be told apart
  if (datagram.size() < magic.size() + 2) return std::unexpected(WireError::Short);
  if (datagram.size() > bridge_datagram_limit) return std::unexpected(WireError::Size);
  if (std::memcmp(datagram.data(), magic.data(), magic.size()) != 0)
    return std::unexpected(WireError::Foreign);
  Reader version(datagram.subspan(magic.size(), 2));
  const std::uint16_t found_version = version.u16();
  if (found_version >= oldest_wire_version && found_version < bridge_wire_version)
    return std::unexpected(WireError::OldVersion);
  if (found_version != bridge_wire_version) return std::unexpected(WireError::Version);
  if (datagram.size() < bridge_header_size) return std::unexpected(WireError::Short);
  const auto flags = std::to_integer<std::uint8_t>(datagram[flags_offset]);
  if ((flags & ~authenticated_flag) != 0) return std::unexpected(WireError::Flags);
  const bool authenticated = (flags & authenticated_flag) != 0;
  if (authenticated && datagram.size() < bridge_header_size + bridge_tag_size)
    return std::unexpected(WireError::Short);
  Reader in(
      datagram.first(datagram.size() - (authenticated ? bridge_tag_size : 0)).subspan(magic.size() + 2));
  const std::uint8_t kind = in.u8();
  (void)in.u8();
  BridgeDatagram out{
      .token = in.u64(), .sequence = in.u64(), .authenticated = authenticated, .content = HelloDatagram{}};
  switch (static_cast<WireKind>(kind)) {
    case WireKind::Hello:
      if (in.left() != 0) return std::unexpected(WireError::Size);
      return out;
    case WireKind::Challenge: {
      ChallengeDatagram challenge;
      if (in.left() != challenge.challenge.size()) return std::unexpected(WireError::Size);
      for (std::byte& b : challenge.challenge) b = std::byte{in.u8()};
      out.content = challenge;
      return out;
    }
    case WireKind::Sample: {
      auto sample = read_sample(in);
      if (!sample) return std::unexpected(sample.error());
      out.content = std::move(*sample);
      return out;
    }
    case WireKind::Hold: {
      auto hold = read_hold(in);
      if (!hold) return std::unexpected(hold.error());
      out.content = std::move(*hold);
      return out;
    }
    case WireKind::Status:
    case WireKind::AircraftTitle: {
      auto text = read_text(in);
      if (!text) return std::unexpected(text.error());
      if (static_cast<WireKind>(kind) == WireKind::Status) {
        out.content = LinkMessage{StatusMessage{std::move(*text)}};
      } else {
        out.content = LinkMessage{AircraftTitleMessage{std::move(*text)}};
      }
      return out;
    }
  }
  return std::unexpected(WireError::Kind);
}

}  // namespace pelmora::bridge
