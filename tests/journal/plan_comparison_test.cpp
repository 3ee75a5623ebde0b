// Planned against flown: which figures compare, how each reads, and the table the
// card, the logbook and the exports show.
#include "journal/plan_comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace pelmora {
namespace {

// Checks how a plan and the flown figures become text. plan_rows pairs them into rows, which
// plan_table_lines sets in columns and plan_differences_text shortens to one sentence; the heading
// and the landing fuel note are made straight from the Ofp. TrackTally is tested apart from these,
// on the distance and greatest height it gathers point by point.
constexpr std::optional<double> none;

// Block minutes, burn, landing fuel, distance and cruise as flown.
FlownFigures flown(std::optional<double> block, std::optional<double> burn = none,
                   std::optional<double> landing = none, std::optional<double> distance = none,
                   std::optional<double> cruise = none) {
  // Filled by position, and all five have the same type, so a changed order would still compile.
  return FlownFigures{block, burn, landing, distance, cruise};
}

Ofp planned() {
  Ofp ofp;
  ofp.id = "171093551";
  ofp.block_minutes = 51.05;
  // The plan has no burn of its own: it is ramp fuel less landing fuel, here 3979 - 2722 = 1257
  // kg.
  ofp.ramp_fuel_kg = 3979.0;
  ofp.landing_fuel_kg = 2722.0;
  ofp.distance_nm = 107.0;
  ofp.cruise_ft = 15000.0;
  return ofp;
}

TEST(PlanComparison, EachFigurePlannedAndFlown) {
  struct Case {
    std::string_view name;
    Ofp ofp;
    FlownFigures flown;
    std::vector<PlanRow> rows;
  };
  Ofp partly = planned();
  // Without ramp fuel the planned burn can't be worked out, so that row goes too, while landing
  // fuel keeps its own.
  partly.ramp_fuel_kg.reset();
  partly.distance_nm.reset();
  const Case cases[] = {
      {"all flown",
       planned(),
       flown(48.4, 1190.4, 2789.6, 112.3, 14980.0),
       {{"Block time", "0:51", "0:48", "-3 min"},
        {"Fuel burned", "1,257 kg", "1,190 kg", "-67 kg"},
        {"Landing fuel", "2,722 kg", "2,790 kg", "+68 kg"},
        {"Distance", "107 nm", "112 nm", "+5 nm"},
        {"Cruise", "15,000 ft", "14,980 ft", "-20 ft"}}},
      {"nothing flown yet",
       planned(),
       {},
       {{"Block time", "0:51", "–", "–"},
        {"Fuel burned", "1,257 kg", "–", "–"},
        {"Landing fuel", "2,722 kg", "–", "–"},
        {"Distance", "107 nm", "–", "–"},
        {"Cruise", "15,000 ft", "–", "–"}}},
      {"only what the OFP plans",
       partly,
       flown(51.0, 900.0, 2722.0, 90.0, 15000.0),
       {{"Block time", "0:51", "0:51", "0 min"},
        {"Landing fuel", "2,722 kg", "2,722 kg", "0 kg"},
        {"Cruise", "15,000 ft", "15,000 ft", "0 ft"}}},
      {"a long haul",
       [] {
         Ofp o = planned();
         o.block_minutes = 620.0;
         return o;
       }(),
       flown(633.0),
       {{"Block time", "10:20", "10:33", "+13 min"},
        {"Fuel burned", "1,257 kg", "–", "–"},
        {"Landing fuel", "2,722 kg", "–", "–"},
        {"Distance", "107 nm", "–", "–"},
        {"Cruise", "15,000 ft", "–", "–"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Differences are flown less planned, rounded: 48.4 - 51.05 = -2.65 reads "-3 min", and 51.0 -
    // 51.05 reads "0 min" with no sign.
    EXPECT_EQ(plan_rows(c.ofp, c.flown), c.rows);
  }
  // The plan decides which rows exist; a flown figure alone makes none.
  EXPECT_TRUE(plan_rows(Ofp{}, flown(40.0)).empty()) << "an OFP without figures plans none";
}

TEST(PlanComparison, TheTableLinesUpInColumns) {
  // Cruise isn't passed, so its row ends in dashes. A dash takes several bytes in UTF-8 but one
  // column, so padding has to count characters for the right edges to meet.
  const auto lines = plan_table_lines(plan_rows(planned(), flown(48.4, 1190.4, 2789.6, 112.3)));
  const std::vector<std::string> expected = {
      "                Planned     Flown  Difference", "Block time         0:51      0:48      -3 min",
      "Fuel burned    1,257 kg  1,190 kg      -67 kg", "Landing fuel   2,722 kg  2,790 kg      +68 kg",
      "Distance         107 nm    112 nm       +5 nm", "Cruise        15,000 ft         –           –",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(plan_table_lines({}).empty());
}

TEST(PlanComparison, TheTrackAddsUpAsFlown) {
  TrackTally tally;
  EXPECT_TRUE(tally.empty());
  tally.add(0.0, 0.0, 500.0);  // a simulator still loading: no place
  tally.add(51.0, -0.5, 100.0);
  tally.add(51.0, 0.5, 35000.0);
  tally.add(std::nan(""), 1.0, 90000.0);
  tally.add(52.0, 0.5, 2000.0);
  // One degree of longitude at 51° is 60 × cos 51° = 37.76 nm, and one of latitude is 60 nm. The
  // point without a latitude adds neither distance nor its 90,000 ft, and the next leg starts from
  // the last good point.
  EXPECT_NEAR(tally.distance_nm(), 37.76 + 60.0, 0.1);
  EXPECT_EQ(tally.highest_ft(), 35000.0);

  TrackTally across;
  across.add(47.0, 179.5, 37000.0);
  across.add(47.0, -179.5, 37000.0);
  // One degree at 47° is 60 × cos 47° = 40.9 nm; the long way would be 359 degrees.
  EXPECT_NEAR(across.distance_nm(), 40.9, 0.1) << "180° is crossed the short way";
}

TEST(PlanComparison, TheDifferencesAloneWhereTheTableHasNoRoom) {
  EXPECT_EQ(plan_differences_text(plan_rows(planned(), flown(48.4, 1190.4, 2789.6))),
            "Against the plan: block time -3 min · fuel burned -67 kg · landing fuel +68 kg");
  // With no difference to tell, the opening words are left out as well.
  EXPECT_EQ(plan_differences_text(plan_rows(planned(), flown(none))), "");
}

TEST(PlanComparison, TheHeadingNamesTheOfp) {
  Ofp ofp = planned();
  EXPECT_EQ(planned_against_heading(ofp), "Planned against flown, SimBrief OFP 171093551");
  // This is 27,739 seconds into its UTC day, or 07:42:19; the heading drops the seconds.
  ofp.generated_at = 1777621339;
  EXPECT_EQ(planned_against_heading(ofp),
            "Planned against flown, SimBrief OFP 171093551 of 2026-05-01 07:42 UTC");
  ofp.id.clear();
  EXPECT_EQ(planned_against_heading(ofp), "Planned against flown, SimBrief OFP of 2026-05-01 07:42 UTC");
}

TEST(PlanComparison, LandingFuelAgainstThePlan) {
  EXPECT_EQ(landing_fuel_note(planned(), 2650.4), "Planned landing fuel 2,722 kg (-72 kg)");
  EXPECT_EQ(landing_fuel_note(planned(), 2800.0), "Planned landing fuel 2,722 kg (+78 kg)");
  // This local Ofp hides the empty optional of the same name above.
  Ofp none = planned();
  none.landing_fuel_kg.reset();
  EXPECT_EQ(landing_fuel_note(none, 2650.0), "");
}

}  // namespace
}  // namespace pelmora
