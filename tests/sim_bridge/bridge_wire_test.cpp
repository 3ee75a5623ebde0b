// The bridge's datagrams: what goes in comes out, and anything off the format is refused.
#include "sim/bridge/bridge_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace pelmora::bridge {
namespace {

constexpr std::uint64_t token = 0x0123456789ABCDEFull;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

FlightSample every_field_distinct() {
  return {.t = 1790000000.125,
          .lat = 47.25,
          .lon = -122.5,
          .alt_ft = 3280.5,
          .gs_kts = 19.5,
          .ias_kts = 140.5,
          .vs_fpm = -512.0,
          .hdg = 271.25,
          .pitch = 2.5,
          .g = 1.25,
          .fuel_kg = 3500.0,
          .sim_rate = 4.0,
          .on_ground = true,
          .slew = false,
          .overspeed = true,
          .stall = false,
          .crashed = true,
          .parking_brake = false,
          .engine_running = true,
          .touchdown_fpm = -123.5};
}

// A key as a run derives it; any 32 bytes do for the format.
DatagramKey key_of(std::uint8_t fill) {
  DatagramKey key{};
  key.fill(std::byte{fill});
  return key;
}

// The datagrams of a run whose session key is `key`.
DatagramSealer in_session(const DatagramKey& key = key_of(7)) {
  DatagramSealer sealer(token);
  sealer.set_session_key(key);
  return sealer;
}

LinkMessage round_trip(const LinkMessage& message) {
  DatagramSealer sealer = in_session();
  const auto bytes = sealer.message(message).value_or(std::vector<std::byte>{});
  const auto decoded = decode_bridge_datagram(bytes);
  EXPECT_TRUE(decoded);
  if (!decoded) return StatusMessage{"not decoded"};
  EXPECT_EQ(decoded->token, token);
  EXPECT_EQ(decoded->sequence, 1u);
  EXPECT_TRUE(decoded->authenticated);
  EXPECT_TRUE(bridge_tag_matches(bytes, key_of(7)));
  return std::get<LinkMessage>(decoded->content);
}

TEST(BridgeWire, EveryMessageComesBackAsItWent) {
  FlightSample each_flag_alone{};
  const auto flagged = [](bool FlightSample::*flag) {
    FlightSample s{};
    s.*flag = true;
    return s;
  };
  FlightSample no_touchdown = every_field_distinct();
  no_touchdown.touchdown_fpm.reset();
  FlightSample zero_touchdown = every_field_distinct();
  zero_touchdown.touchdown_fpm = 0.0;
  const std::string title_at_limit(bridge_text_limit, 'x');
  struct Case {
    std::string_view name;
    LinkMessage message;
  };
  const Case cases[] = {
      {"every field", SampleMessage{every_field_distinct()}},
      {"no touchdown rate", SampleMessage{no_touchdown}},
      {"a touchdown rate of zero is still there", SampleMessage{zero_touchdown}},
      {"all flags off", SampleMessage{each_flag_alone}},
      {"on_ground alone", SampleMessage{flagged(&FlightSample::on_ground)}},
      {"slew alone", SampleMessage{flagged(&FlightSample::slew)}},
      {"overspeed alone", SampleMessage{flagged(&FlightSample::overspeed)}},
      {"stall alone", SampleMessage{flagged(&FlightSample::stall)}},
      {"crashed alone", SampleMessage{flagged(&FlightSample::crashed)}},
      {"parking_brake alone", SampleMessage{flagged(&FlightSample::parking_brake)}},
      {"engine_running alone", SampleMessage{flagged(&FlightSample::engine_running)}},
      {"the first since MSFS was found again", SampleMessage{.sample = each_flag_alone, .reconnected = true}},
      {"held", HoldMessage{true}},
      {"let go", HoldMessage{false}},
      {"status", StatusMessage{"Connected to MSFS."}},
      {"empty status", StatusMessage{""}},
      {"title with UTF-8", AircraftTitleMessage{"Airbus A320neo – Pelmora Air · ÄÖÜ"}},
      {"title at the limit", AircraftTitleMessage{title_at_limit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(round_trip(c.message), c.message);
  }
  EXPECT_EQ(DatagramSealer(token).message(StatusMessage{"before a challenge"}), std::nullopt)
      << "nothing but hellos before a session";
}

TEST(BridgeWire, SampleLayoutIsLittleEndianAtFixedOffsets) {
  DatagramSealer sealer = in_session();
  (void)sealer.hello();
  const auto bytes = *sealer.message(SampleMessage{every_field_distinct()});
  ASSERT_EQ(bytes.size(), 146u);
  EXPECT_EQ(std::memcmp(bytes.data(), "PMBR", 4), 0);
  EXPECT_EQ(bytes[4], std::byte{3});
  EXPECT_EQ(bytes[5], std::byte{0});
  EXPECT_EQ(bytes[6], std::byte{1}) << "kind: sample";
  EXPECT_EQ(bytes[7], std::byte{1}) << "authenticated";
  EXPECT_EQ(bytes[8], std::byte{0xEF}) << "token, lowest byte first";
  EXPECT_EQ(bytes[15], std::byte{0x01});
  EXPECT_EQ(bytes[16], std::byte{2}) << "the run's second datagram";
  double lat = 0;
  std::memcpy(&lat, bytes.data() + 24 + 8, 8);  // the test machine is little-endian
  EXPECT_EQ(lat, 47.25);
  double touchdown = 0;
  std::memcpy(&touchdown, bytes.data() + 24 + 12 * 8, 8);
  EXPECT_EQ(touchdown, -123.5);
  // on_ground, overspeed, crashed, engine_running, touchdown present
  EXPECT_EQ(bytes[128], std::byte{0b1101'0101});
  EXPECT_EQ(bytes[129], std::byte{0});
}

TEST(BridgeWire, HelloCarriesTheTokenAndItsNumberOnlyUnderTheRunKey) {
  DatagramSealer sealer(token);
  const auto bytes = sealer.hello();
  EXPECT_EQ(bytes.size(), bridge_header_size);
  const auto decoded = decode_bridge_datagram(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->token, token);
  EXPECT_EQ(decoded->sequence, 1u);
  EXPECT_FALSE(decoded->authenticated);
  EXPECT_TRUE(std::holds_alternative<HelloDatagram>(decoded->content));
  EXPECT_EQ(decode_bridge_datagram(sealer.hello())->sequence, 2u);
  // paired, the run key tags it, and a session changes nothing of it
  DatagramSealer paired(token, key_of(3));
  paired.set_session_key(key_of(7));
  const auto tagged = paired.hello();
  EXPECT_EQ(tagged.size(), bridge_header_size + bridge_tag_size);
  EXPECT_TRUE(bridge_tag_matches(tagged, key_of(3)));
}

TEST(BridgeWire, AChallengeCarriesTheRunsTokenTheLinksNumberAndSixteenBytes) {
  Challenge challenge{};
  for (std::size_t i = 0; i < challenge.size(); ++i) challenge[i] = std::byte(i * 17);
  for (const std::optional<DatagramKey> key : {std::optional<DatagramKey>{}, std::optional(key_of(3))}) {
    SCOPED_TRACE(key ? "paired" : "on this computer");
    const auto bytes = challenge_datagram(token, 5, challenge, key);
    EXPECT_EQ(bytes.size(), bridge_header_size + 16 + (key ? bridge_tag_size : 0));
    EXPECT_EQ(bytes[6], std::byte{4}) << "kind: challenge";
    const auto decoded = decode_bridge_datagram(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->token, token);
    EXPECT_EQ(decoded->sequence, 5u);
    EXPECT_EQ(decoded->authenticated, key.has_value());
    ASSERT_TRUE(std::holds_alternative<ChallengeDatagram>(decoded->content));
    EXPECT_EQ(std::get<ChallengeDatagram>(decoded->content).challenge, challenge);
    if (key) {
      EXPECT_TRUE(bridge_tag_matches(bytes, *key));
    }
  }
}

TEST(BridgeWire, TheTagCoversEveryByteAndOnlyItsKeyMakesIt) {
  DatagramSealer sealer = in_session();
  const auto bytes = *sealer.message(StatusMessage{"Connected to MSFS."});
  ASSERT_EQ(bytes.size(), bridge_header_size + 2 + 18 + bridge_tag_size);
  EXPECT_EQ(bytes[7], std::byte{1}) << "authenticated";
  EXPECT_TRUE(bridge_tag_matches(bytes, key_of(7)));
  EXPECT_FALSE(bridge_tag_matches(bytes, key_of(8)));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    auto changed = bytes;
    changed[at] ^= std::byte{0x01};
    EXPECT_FALSE(bridge_tag_matches(changed, key_of(7))) << "byte " << at;
  }
  // the same datagram without its authentication is no longer one that matches
  auto stripped = bytes;
  stripped.resize(bytes.size() - bridge_tag_size);
  stripped[7] = std::byte{0};
  EXPECT_TRUE(decode_bridge_datagram(stripped));
  EXPECT_FALSE(bridge_tag_matches(stripped, key_of(7)));
}

TEST(BridgeWire, OverlongTextIsCutAtAWholeCharacter) {
  // "é" is two bytes; placed across the limit it must go whole
  const std::string text = std::string(bridge_text_limit - 1, 'a') + "é" + "tail";
  const auto message = round_trip(AircraftTitleMessage{text});
  EXPECT_EQ(std::get<AircraftTitleMessage>(message).title, std::string(bridge_text_limit - 1, 'a'));
  DatagramSealer sealer = in_session();
  EXPECT_EQ(sealer.message(StatusMessage{std::string(5000, 's')})->size(), bridge_datagram_limit);
}

using Bytes = std::vector<std::byte>;

// A message as the format reads it, without its tag.
Bytes untagged(const LinkMessage& message) {
  Bytes bytes = *in_session().message(message);
  bytes.resize(bytes.size() - bridge_tag_size);
  bytes[7] = std::byte{0};
  return bytes;
}

Bytes sample_bytes() {
  return untagged(SampleMessage{every_field_distinct()});
}

Bytes hello_bytes() {
  return DatagramSealer(token).hello();
}

Bytes hold_bytes() {
  return untagged(HoldMessage{true});
}

Bytes with_f64(Bytes bytes, std::size_t field, double value) {
  std::memcpy(bytes.data() + 24 + 8 * field, &value, 8);
  return bytes;
}

Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = std::byte{value};
  return bytes;
}

Bytes resized(Bytes bytes, std::size_t size) {
  bytes.resize(size, std::byte{0});
  return bytes;
}

Bytes text_with_length(std::uint16_t length, std::size_t actual) {
  Bytes bytes = hello_bytes();
  bytes[6] = std::byte{2};
  bytes.push_back(std::byte(length & 0xFF));
  bytes.push_back(std::byte(length >> 8));
  bytes.resize(bytes.size() + actual, std::byte{'a'});
  return bytes;
}

TEST(BridgeWire, AnythingOffTheFormatIsRefused) {
  FlightSample without_touchdown = every_field_distinct();
  without_touchdown.touchdown_fpm.reset();
  const Bytes no_touchdown = untagged(SampleMessage{without_touchdown});
  // what the bridge of the first format sent: a 16-byte header, no number, no tag
  Bytes first_format = resized(hello_bytes(), 16);
  first_format[4] = std::byte{1};
  struct Case {
    std::string_view name;
    Bytes bytes;
    WireError error;
  };
  const Case cases[] = {
      {"empty", {}, WireError::Short},
      {"shorter than the header", resized(sample_bytes(), 23), WireError::Short},
      {"another magic", with_byte(sample_bytes(), 0, 'X'), WireError::Foreign},
      {"the first format", first_format, WireError::OldVersion},
      {"a sample of the first format", with_byte(sample_bytes(), 4, 1), WireError::OldVersion},
      {"the one-way second format", with_byte(hello_bytes(), 4, 2), WireError::OldVersion},
      {"a newer version", with_byte(sample_bytes(), 4, 4), WireError::Version},
      {"version zero", with_byte(sample_bytes(), 4, 0), WireError::Version},
      {"unknown kind", with_byte(sample_bytes(), 6, 6), WireError::Kind},
      {"unknown header flag", with_byte(sample_bytes(), 7, 2), WireError::Flags},
      {"authenticated, too short for its tag", with_byte(hello_bytes(), 7, 1), WireError::Short},
      {"authenticated sample without room for its tag", with_byte(sample_bytes(), 7, 1), WireError::Size},
      {"truncated sample", resized(sample_bytes(), 129), WireError::Size},
      {"sample with a byte more", resized(sample_bytes(), 131), WireError::Size},
      {"hello with a body", resized(hello_bytes(), 25), WireError::Size},
      {"challenge of 15 bytes", resized(challenge_datagram(token, 1, {}, std::nullopt), 39), WireError::Size},
      {"challenge of 17 bytes", resized(challenge_datagram(token, 1, {}, std::nullopt), 41), WireError::Size},
      {"oversized", resized(sample_bytes(), bridge_datagram_limit + 1), WireError::Size},
      {"unknown flag", with_byte(sample_bytes(), 129, 2), WireError::Flags},
      {"a hold that is neither", with_byte(hold_bytes(), 24, 2), WireError::Flags},
      {"a hold without its byte", resized(hold_bytes(), 24), WireError::Size},
      {"a hold with a byte more", resized(hold_bytes(), 26), WireError::Size},
      {"NaN latitude", with_f64(sample_bytes(), 1, nan), WireError::NotFinite},
      {"NaN time", with_f64(sample_bytes(), 0, nan), WireError::NotFinite},
      {"infinite fuel", with_f64(sample_bytes(), 10, std::numeric_limits<double>::infinity()),
       WireError::NotFinite},
      {"NaN touchdown rate that is present", with_f64(sample_bytes(), 12, nan), WireError::NotFinite},
      {"text without its length", resized(text_with_length(0, 0), 25), WireError::Size},
      {"text shorter than its length", text_with_length(10, 9), WireError::Size},
      {"text longer than its length", text_with_length(10, 11), WireError::Size},
      {"length beyond the limit", text_with_length(bridge_text_limit + 1, 10), WireError::TextTooLong},
      {"a whole text beyond the limit", text_with_length(bridge_text_limit + 1, bridge_text_limit + 1),
       WireError::TextTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_bridge_datagram(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
  // an absent touchdown rate is not read, whatever its bytes
  const auto ignored = decode_bridge_datagram(with_f64(no_touchdown, 12, nan));
  ASSERT_TRUE(ignored);
  EXPECT_FALSE(std::get<SampleMessage>(std::get<LinkMessage>(ignored->content)).sample.touchdown_fpm);
}

}  // namespace
}  // namespace pelmora::bridge
