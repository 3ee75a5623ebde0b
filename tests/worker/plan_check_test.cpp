#include "worker/plan_check.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

constexpr const char* fill_in = "Fill in From, To and Aircraft first.";
constexpr const char* no_cargo =
    "Enter how much cargo you're carrying. Pay is based on your load, so an empty flight earns nothing.";
constexpr const char* no_pax =
    "Enter how many passengers you're carrying. Pay is based on your load, so an empty flight earns nothing.";

FlightPlan make_plan(std::string dep, std::string arr, std::string aircraft, bool cargo, int pax,
                     int cargo_kg) {
  FlightPlan p;
  p.Departure = std::move(dep);
  p.Arrival = std::move(arr);
  p.Aircraft = std::move(aircraft);
  p.Cargo = cargo;
  p.Pax = pax;
  p.CargoKg = cargo_kg;
  return p;
}

TEST(PlanCheck, RulesInOrder) {
  struct Case {
    const char* name;
    FlightPlan plan;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"passenger flight", make_plan("EGLL", "LFPG", "A320", false, 1, 0), std::nullopt},
      {"cargo flight", make_plan("EGLL", "LFPG", "B744", true, 0, 1), std::nullopt},
      {"three letters are enough", make_plan("LHR", "CDG", "x", false, 5, 0), std::nullopt},
      {"letters count, not bytes", make_plan("\xC3\x89G", "LFPG", "A320", false, 5, 0), fill_in},
      {"short departure", make_plan("EG", "LFPG", "A320", false, 5, 0), fill_in},
      {"no aircraft", make_plan("EGLL", "LFPG", "", false, 5, 0), fill_in},
      {"route checked before load", make_plan("EGLL", "", "A320", false, 0, 0), fill_in},
      {"cargo without kilograms", make_plan("EGLL", "LFPG", "A320", true, 150, 0), no_cargo},
      {"passengers without anyone", make_plan("EGLL", "LFPG", "A320", false, 0, 900), no_pax},
      {"negative load", make_plan("EGLL", "LFPG", "A320", false, -3, 0), no_pax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_plan(c.plan), c.text);
  }
}

}  // namespace
}  // namespace pelmora
