#include "platform/text_case.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(TextCase, FullCaseMapping) {
  EXPECT_EQ(to_upper_full("egll"), "EGLL");
  EXPECT_EQ(to_upper_full("stra\xC3\x9F"
                          "e"),
            "STRASSE");
  EXPECT_EQ(to_upper_full("\xEF\xAC\x81n \xC3\xA9t\xC3\xA9"), "FIN \xC3\x89T\xC3\x89");  // "ﬁn été"
  EXPECT_EQ(to_upper_full(" lfpg"), " LFPG");
  EXPECT_EQ(to_lower_full("A320 \xC3\x89"
                          "VORA"),
            "a320 \xC3\xA9vora");
  EXPECT_EQ(to_upper_full(""), "");
}

}  // namespace
}  // namespace pelmora
