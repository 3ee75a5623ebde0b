// The stand-in's own reading of Microsoft's tables: what it accepts, what it
// refuses and with which exception, and what it puts in a block.
#include "sim_msfs/standin_simvars.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace pelmora::testing::standin {
namespace {

double f64_at(const std::vector<std::byte>& bytes, std::size_t offset) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= std::to_integer<std::uint64_t>(bytes[offset + i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

TEST(StandinSimVars, AcceptsOrRefusesAsTheSimulator) {
  struct Case {
    const char* variable;
    const char* unit;
    std::uint32_t type;
    std::optional<std::uint32_t> exception;
    std::uint32_t index = 0;
  };
  const Case cases[] = {
      {"PLANE ALTITUDE", "feet", datatype_float64, {}},
      {"plane altitude", "Meters", datatype_float64, {}},  // names and units ignore case
      {"GENERAL ENG COMBUSTION:2", "bool", datatype_float64, {}},
      {"GENERAL ENG COMBUSTION:16", "bool", datatype_float64, {}},
      {"TITLE", nullptr, datatype_string256, {}},
      {"PLANE ALTITUDES", "feet", datatype_float64, exception_name_unrecognized, 3},
      {"GENERAL ENG COMBUSTION", "bool", datatype_float64, exception_name_unrecognized, 3},
      {"GENERAL ENG COMBUSTION:17", "bool", datatype_float64, exception_name_unrecognized, 3},
      {"PLANE ALTITUDE", "knots", datatype_float64, exception_name_unrecognized, 4},
      {"PLANE ALTITUDE", "furlongs", datatype_float64, exception_name_unrecognized, 4},
      {"PLANE ALTITUDE", nullptr, datatype_float64, exception_name_unrecognized, 4},
      {"TITLE", nullptr, datatype_float64, exception_invalid_data_type, 5},
      {"PLANE ALTITUDE", "feet", datatype_string256, exception_invalid_data_type, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " in " + (c.unit ? c.unit : "null"));
    Definition definition;
    const auto refusal = definition.add(c.variable, c.unit, c.type);
    ASSERT_EQ(refusal.has_value(), c.exception.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->exception, *c.exception);
    EXPECT_EQ(refusal->index, c.index);
    EXPECT_EQ(definition.accepted(), 0u);
  }
}

TEST(StandinSimVars, BlockInRegistrationOrderAndAskedUnits) {
  Aircraft aircraft;
  aircraft.title = "Baron";
  aircraft.set("PLANE ALTITUDE", 1000.0);  // feet
  aircraft.set("VERTICAL SPEED", -10.0);   // feet per second
  Definition definition;
  EXPECT_FALSE(definition.add("VERTICAL SPEED", "feet per minute", datatype_float64));
  EXPECT_TRUE(definition.add("NO SUCH THING", "feet", datatype_float64));
  EXPECT_FALSE(definition.add("TITLE", nullptr, datatype_string256));
  EXPECT_FALSE(definition.add("PLANE ALTITUDE", "meters", datatype_float64));
  const auto block = definition.block(aircraft);
  ASSERT_EQ(block.size(), 8u + 256u + 8u);
  EXPECT_DOUBLE_EQ(f64_at(block, 0), -600.0);
  EXPECT_EQ(std::to_integer<char>(block[8]), 'B');
  EXPECT_NEAR(f64_at(block, 264), 304.8, 1e-9);
}

}  // namespace
}  // namespace pelmora::testing::standin
