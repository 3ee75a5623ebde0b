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

TEST(Json, DepthIsMeasuredWithoutRecursion) {
  const auto nested = [](std::size_t depth) {
    return *parse_json(R"({"a":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
  };
  EXPECT_TRUE(nested_within(Json(1), 0));
  EXPECT_TRUE(nested_within(nested(2), 3));
  EXPECT_FALSE(nested_within(nested(3), 3));
  // Far deeper than a thread's stack would survive in a recursive walk.
  EXPECT_FALSE(nested_within(nested(1'000'000), max_written_depth));
}

TEST(Json, WritesNothingDeeperThanItsLimit) {
  const auto nested = [](std::size_t depth) {
    return *parse_json(std::string(depth, '[') + std::string(depth, ']'));
  };
  EXPECT_EQ(to_compact_json(nested(3)), "[[[]]]");
  EXPECT_EQ(to_compact_json(nested(max_written_depth)).size(), 2 * max_written_depth);
  EXPECT_EQ(to_compact_json(nested(max_written_depth + 1)), "null");
  EXPECT_EQ(to_compact_json(nested(60'000)), "null");
}

}  // namespace
}  // namespace pelmora
