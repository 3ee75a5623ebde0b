/*
 * Checks that seal and open_sealed undo each other under one key, and that open_sealed returns
 * nothing for a blob made with a different key or changed in the ways tried here. gtest builds a
 * new fixture for each test, so each one runs with its own key.
 */
#include "platform/protect_seal.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

class Seal : public ::testing::Test {
 protected:
  SealKey key = *make_seal_key();
  std::vector<std::uint8_t> secret = bytes("pk_live_0123456789abcdef");
};

TEST_F(Seal, OpensWhatItSealed) {
  for (const auto& data : {secret, std::vector<std::uint8_t>{}}) {
    auto blob = seal(key, data);
    ASSERT_TRUE(blob);
    EXPECT_EQ(open_sealed(key, *blob), data);
  }
}

TEST_F(Seal, EachSealIsDifferentAndHidesTheData) {
  auto a = seal(key, secret);
  auto b = seal(key, secret);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(std::search(a->begin(), a->end(), secret.begin(), secret.end()), a->end());
}

TEST_F(Seal, RefusesAnotherKey) {
  auto blob = seal(*make_seal_key(), secret);
  ASSERT_TRUE(blob);
  EXPECT_FALSE(open_sealed(key, *blob));
}

TEST_F(Seal, RefusesAnyAlteredOrShortenedBlob) {
  auto blob = *seal(key, secret);
  for (std::size_t i = 0; i < blob.size(); ++i) {
    SCOPED_TRACE(i);
    auto altered = blob;
    altered[i] ^= 0x01;
    EXPECT_FALSE(open_sealed(key, altered));
  }
  // n stops below the full size, so each proper prefix is tried, down to the empty one.
  for (std::size_t n = 0; n < blob.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(open_sealed(key, std::span(blob).first(n)));
  }
}

}  // namespace
}  // namespace pelmora
