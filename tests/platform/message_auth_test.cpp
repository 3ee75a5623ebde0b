// The system's HMAC-SHA256 and PBKDF2 against published test vectors, so each
// platform's library is known to be called right.
#include "platform/message_auth.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

std::vector<std::byte> bytes(std::string_view text) {
  std::vector<std::byte> out;
  for (const char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

std::string hex(std::span<const std::byte> data) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::byte b : data) {
    out.push_back(digits[std::to_integer<unsigned>(b) >> 4]);
    out.push_back(digits[std::to_integer<unsigned>(b) & 0xF]);
  }
  return out;
}

// RFC 4231, test cases 2 and 6 (a key longer than the block).
TEST(MessageAuth, HmacSha256MatchesThePublishedVectors) {
  const auto short_key = hmac_sha256(bytes("Jefe"), bytes("what do ya want for nothing?"));
  ASSERT_TRUE(short_key);
  EXPECT_EQ(hex(*short_key), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  const std::vector<std::byte> long_key(131, std::byte{0xAA});
  const auto long_one =
      hmac_sha256(long_key, bytes("Test Using Larger Than Block-Size Key - Hash Key First"));
  ASSERT_TRUE(long_one);
  EXPECT_EQ(hex(*long_one), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// RFC 7914, section 11: PBKDF2-HMAC-SHA256 of "passwd" and "salt", one iteration
// (the first 32 bytes of its 64).
TEST(MessageAuth, Pbkdf2Sha256MatchesThePublishedVector) {
  const auto derived = pbkdf2_sha256("passwd", bytes("salt"), 1);
  ASSERT_TRUE(derived);
  EXPECT_EQ(hex(*derived), "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
}

TEST(MessageAuth, RandomBytesAndComparison) {
  const auto a = system_random_bytes();
  const auto b = system_random_bytes();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(same_bytes(*a, *a));
  EXPECT_FALSE(same_bytes(*a, *b));
  EXPECT_FALSE(same_bytes(std::span(*a).first(31), *a)) << "lengths differ";
}

}  // namespace
}  // namespace pelmora
