#include "sim/xplane/rref.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace pelmora::xplane {
namespace {

std::vector<std::byte> bytes(std::string_view text) {
  std::vector<std::byte> out(text.size());
  std::memcpy(out.data(), text.data(), text.size());
  return out;
}

void append_pair(std::vector<std::byte>& out, std::int32_t index, float value) {
  for (std::uint32_t word : {static_cast<std::uint32_t>(index), std::bit_cast<std::uint32_t>(value)}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(word >> (8 * i)));
  }
}

// a run's base as the link might draw it
constexpr std::int32_t base = 734'562'001;
// One past the run's last index is the first that isn't ours.
constexpr auto table_end = static_cast<std::int32_t>(dataref_count);

TEST(RrefRequest, TableRequestCarriesTheBasePlusTheSlot) {
  const RrefRequest request = table_request(16, 20, base);
  std::int32_t frequency = 0;
  std::int32_t index = 0;
  std::memcpy(&frequency, request.data() + 5, 4);  // the test machine is little-endian
  std::memcpy(&index, request.data() + 9, 4);
  EXPECT_EQ(frequency, 20);
  EXPECT_EQ(index, base + 16);
  EXPECT_STREQ(reinterpret_cast<const char*>(request.data() + 13), "sim/flightmodel/controls/parkbrake");
}

TEST(RrefRequest, PathMustLeaveRoomForItsTerminator) {
  EXPECT_TRUE(build_rref_request(5, 0, std::string(399, 'a')));
  auto too_long = build_rref_request(5, 0, std::string(400, 'a'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "Dataref path too long.");
}

TEST(RrefRequest, NegativeFieldsAreTwosComplementLittleEndian) {
  auto request = build_rref_request(-2, -1, "x");
  ASSERT_TRUE(request);
  const auto at = [&](std::size_t i) { return std::to_integer<int>((*request)[i]); };
  EXPECT_EQ(at(5), 0xFE);
  EXPECT_EQ(at(8), 0xFF);
  EXPECT_EQ(at(9), 0xFF);
  EXPECT_EQ(at(13), 'x');
  EXPECT_EQ(at(14), 0);
}

TEST(RrefReply, KeepsWholePairsOfOurOwnDatagramsOnly) {
  struct Case {
    std::string_view name;
    std::vector<std::byte> datagram;
    bool accepted;
    std::size_t values_stored;
  };
  std::vector<std::byte> three_pairs_and_tail = bytes("RREF,");
  append_pair(three_pairs_and_tail, base, 1.0f);
  append_pair(three_pairs_and_tail, base + 1, 2.0f);
  append_pair(three_pairs_and_tail, base + table_end - 1, 3.0f);
  for (char c : std::string_view("\1\2\3\4\5")) three_pairs_and_tail.push_back(std::byte(c));
  std::vector<std::byte> foreign = bytes("DATA,");
  append_pair(foreign, 0, 1.0f);
  std::vector<std::byte> outside_table = bytes("RREF,");
  for (std::int32_t index : {base - 1, base + table_end, 0, -base, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()})
    append_pair(outside_table, index, 1.0f);

  const Case cases[] = {
      {"empty", {}, false, 0},
      {"four bytes", bytes("RREF"), false, 0},
      {"foreign tag", foreign, false, 0},
      {"header only", bytes("RREF,"), true, 0},
      {"12 bytes: a partial pair is no value", bytes("RREF,\1\0\0\0\0\0\x80"), true, 0},
      {"three pairs and five trailing bytes", three_pairs_and_tail, true, 3},
      {"indices outside this run's table", outside_table, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatarefValues values;
    EXPECT_EQ(is_rref_reply(c.datagram), c.accepted);
    EXPECT_EQ(read_rref_reply(c.datagram, base, values), c.values_stored)
        << "what the link takes for a sign of life";
    EXPECT_EQ(values.received_count(), c.values_stored);
  }
}

TEST(RrefReply, LaterValueReplacesEarlierOne) {
  std::vector<std::byte> datagram = bytes("RREF,");
  append_pair(datagram, base + 4, 100.0f);
  append_pair(datagram, base + 4, 120.0f);
  DatarefValues values;
  EXPECT_EQ(read_rref_reply(datagram, base, values), 2u);
  EXPECT_EQ(values.get(4), 120.0f);
  EXPECT_EQ(values.received_count(), 1u);
}

TEST(RrefReply, ThousandsOfForeignIndicesNeitherGrowNorCompleteTheValues) {
  DatarefValues values;
  for (std::int32_t first = base - 100000; first < base + 100000; first += 255) {
    std::vector<std::byte> datagram = bytes("RREF,");
    for (std::int32_t i = first; i < first + 255; ++i) {
      if (i < base || i >= base + table_end) append_pair(datagram, i, 1.0f);
    }
    ASSERT_EQ(read_rref_reply(datagram, base, values), 0u);
  }
  EXPECT_EQ(values.received_count(), 0u);
  static_assert(sizeof(DatarefValues) <= 512, "the values stay a fixed, small size");
}

}  // namespace
}  // namespace pelmora::xplane
