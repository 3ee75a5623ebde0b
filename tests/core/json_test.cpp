#include "core/json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pelmora {
namespace {

TEST(Json, CompactSortedWithNullsForNonFinite) {
  Json j{{"zeta", 1},
         {"alpha", json_number(std::numeric_limits<double>::quiet_NaN())},
         {"Beta", json_number(std::numeric_limits<double>::infinity())},
         {"mid", 1.5}};
  EXPECT_EQ(to_compact_json(j), R"({"Beta":null,"alpha":null,"mid":1.5,"zeta":1})");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  Json j{{"t", std::string("a\xFF")}};
  EXPECT_EQ(to_compact_json(j), "{\"t\":\"a\xEF\xBF\xBD\"}");
}

TEST(Json, ParseAcceptsOneValueOnly) {
  EXPECT_TRUE(parse_json("  {\"a\": 1}\n"));
  EXPECT_FALSE(parse_json("{\"a\": 1} x"));
  EXPECT_FALSE(parse_json(""));
  EXPECT_FALSE(parse_json("<html>"));
}

}  // namespace
}  // namespace pelmora
