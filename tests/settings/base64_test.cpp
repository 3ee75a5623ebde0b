#include "core/base64.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Base64, EncodesWithPadding) {
  struct Case {
    std::string_view plain;
    std::string_view encoded;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"\xfb\xff", "+/8="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(base64_encode(bytes(c.plain)), c.encoded);
    EXPECT_EQ(base64_decode(c.encoded), bytes(c.plain));
  }
}

TEST(Base64, RoundTripsEveryByte) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t n = 0; n < 6; ++n) {
    std::vector<std::uint8_t> v(all.begin() + n, all.end());
    EXPECT_EQ(base64_decode(base64_encode(v)), v);
  }
}

TEST(Base64, RejectsAnythingButTheOneCanonicalText) {
  const char* bad[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // leftover bits set: not the canonical form of "f"
      "Zm9=",      // same for two bytes
      "Z===",      // too much padding
      "====",      // padding only
      "Zg==Zm8=",  // padding in the middle
      "Zm9v\n",    // white space
      "Zm 9v",     // white space
      "Zm9-",      // URL-safe alphabet
      "Zm9_",      // URL-safe alphabet
      "Zm9\xC3",   // not ASCII
      "=Zm9",      // padding first
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64_decode(text).has_value());
  }
}

}  // namespace
}  // namespace pelmora
