/*
 * Checks that a flight plan written as JSON has fixed keys in a fixed order and reads back equal,
 * and that reading refuses a value of the wrong type instead of converting it.
 */
#include "api/flight_plan_json.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(FlightPlanJson, WritesEveryKeyInFieldOrder) {
  FlightPlan p{"PM12", "EGLL", "LFPG", "A320 G-ABCD", false, 150, 0, std::nullopt, 77, std::nullopt};
  // The comparison is on the dumped text, so key order counts, and an empty optional must appear
  // as null rather than be left out.
  EXPECT_EQ(flight_plan_to_json(p).dump(),
            R"({"FlightNumber":"PM12","Departure":"EGLL","Arrival":"LFPG","Aircraft":"A320 G-ABCD",)"
            R"("Cargo":false,"Pax":150,"CargoKg":0,"PlannedMinutes":null,"AssignmentId":77,"FleetId":null})");
  EXPECT_EQ(flight_plan_from_json(flight_plan_to_json(p)), p);
}

TEST(FlightPlanJson, ReadsStrictly) {
  struct Case {
    const char* name;
    const char* json;
    bool ok;
  };
  // A missing key is fine, but a present one must have the right type: 12.0 is refused although it
  // is whole, and null passes for an optional field but not for Pax. 2147483648 is one more than
  // 32 bits hold.
  const Case cases[] = {
      {"empty object gives defaults", "{}", true},
      {"unknown keys ignored", R"({"Extra":[1,2]})", true},
      {"missing planned minutes", R"({"Pax":3})", true},
      {"null for an optional", R"({"FleetId":null})", true},
      {"pax as string", R"({"Pax":"12"})", false},
      {"pax as fraction", R"({"Pax":12.0})", false},
      {"pax beyond 32 bits", R"({"Pax":2147483648})", false},
      {"null for a required int", R"({"Pax":null})", false},
      {"cargo as number", R"({"Cargo":1})", false},
      {"text as number", R"({"Departure":5})", false},
      {"not an object", "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flight_plan_from_json(Json::parse(c.json)).has_value(), c.ok);
  }
  // The lowest 32-bit value is still accepted, so the range check must not cut off its own end.
  EXPECT_EQ(flight_plan_from_json(Json::parse(R"({"Pax":-2147483648})"))->Pax, -2147483648);
}

}  // namespace
}  // namespace pelmora
