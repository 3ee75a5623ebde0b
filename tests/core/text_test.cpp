#include "core/text.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  egll \t\n"), "egll");
  EXPECT_EQ(trim("\xC2\xA0"
                 "EGLL"
                 "\xE2\x80\x83"),
            "EGLL");  // no-break space, em space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("a b"), "a b");
}

TEST(Text, FullCaseMapping) {
  EXPECT_EQ(to_upper_full("egll"), "EGLL");
  EXPECT_EQ(to_upper_full("stra\xC3\x9F"
                          "e"),
            "STRASSE");
  EXPECT_EQ(to_upper_full(" lfpg"), " LFPG");
  EXPECT_EQ(to_lower_full("A320 \xC3\x89"
                          "VORA"),
            "a320 \xC3\xA9vora");
  EXPECT_EQ(to_upper_full(""), "");
}

TEST(Text, Utf8Checks) {
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("caf\xC3"));
  EXPECT_EQ(sanitize_utf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(count_code_points("\xC3\x89GL"), 3u);
}

}  // namespace
}  // namespace pelmora
