// The flight list's search, counts and texts.
#include <gtest/gtest.h>

#include "desktop_fixture.hpp"
#include "ui/app/pilot_line.hpp"
#include "ui/model/flight_form.hpp"
#include "ui/model/flight_picker.hpp"

namespace pelmora::test {
namespace {

Assignment london_paris(std::string aircraft) {
  Assignment a = flight(1, "EGLL", "LFPG", "First Officer");
  a.aircraft = std::move(aircraft);
  a.dep_name = "London Heathrow";
  a.arr_name = "Paris Charles de Gaulle";
  return a;
}

TEST(MatchesSearch, Cases) {
  Assignment zurich = flight(2, "LSZH", "EGLL", "Captain");
  zurich.dep_name = "ZÜRICH";
  struct Case {
    std::string_view name;
    Assignment assignment;
    std::string query;
    bool matches;
  };
  const Case cases[] = {
      {"pieces anywhere, any spacing", london_paris("A320"), "  lfpg   a320 ", true},
      {"every piece must match", london_paris("B738"), "lfpg a320", false},
      {"empty query", london_paris("B738"), "", true},
      {"only white space", london_paris("B738"), " \t\u00a0\u3000", true},
      {"unicode white space splits", london_paris("A320"), "heathrow\u3000a320", true},
      {"capitals in the query", london_paris("A320"), "PARIS", true},
      {"names take part", london_paris("A320"), "charles de", true},
      {"rank takes part", london_paris("A320"), "officer", true},
      {"registration", london_paris("A320"), "g-t1", true},
      {"full lower-casing", zurich, "zürich", true},
      {"absent names add nothing", flight(3, "EGLL", "EGKK"), "paris", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matches_search(c.assignment, c.query), c.matches);
  }
}

TEST(VisibleRows, FilterAndSearchTogether) {
  const std::vector<Assignment> list{flight(1, "EGLL", "LFPG"), flight(2, "EGKK", "EDDF", "", false),
                                     flight(3, "EGLL", "EDDF")};
  EXPECT_EQ(visible_rows(list, false, ""), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(visible_rows(list, true, ""), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(visible_rows(list, true, "eddf"), (std::vector<std::size_t>{2}));
  EXPECT_EQ(visible_rows(list, false, "eddf"), (std::vector<std::size_t>{1, 2}));
}

TEST(VisibleRows, EachRankComesOnceInTheOrderOfItsFirstRow) {
  struct Case {
    std::string_view name;
    std::vector<std::string> ranks;
    std::vector<std::size_t> rows;
  };
  const Case cases[] = {
      {"adjacent already", {"A", "A", "B"}, {0, 1, 2}},
      {"a rank that comes back joins its first block", {"A", "A", "B", "A"}, {0, 1, 3, 2}},
      {"interleaved", {"B", "A", "B", "A", "C"}, {0, 2, 1, 3, 4}},
      {"rows without a rank go first", {"A", "", "B", ""}, {1, 3, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Assignment> list;
    for (const auto& rank : c.ranks)
      list.push_back(flight(static_cast<int>(list.size()), "EGLL", "LFPG", rank));
    EXPECT_EQ(visible_rows(list, false, ""), c.rows);
  }
}

TEST(RankHeaders, CountRowsOfTheRankAnywhereInTheList) {
  std::vector<Assignment> list{flight(1, "EGLL", "LFPG", "A"), flight(2, "EGLL", "LFPG", "A", false),
                               flight(3, "EGLL", "LFPG", "B"), flight(4, "EGLL", "LFPG", "A")};
  list[2].military = true;
  const std::vector<std::size_t> all{0, 1, 2, 3};
  EXPECT_EQ(rank_header_text(list, all, 0), "3 flights, 2 here");
  EXPECT_EQ(rank_header_text(list, all, 2), "1 flight · military");
  EXPECT_EQ(rank_header_text(list, all, 3), "3 flights, 2 here");
  EXPECT_EQ(rank_header_text(list, {0, 3}, 0), "2 flights") << "all here: no suffix";
  EXPECT_EQ(rank_header_text(list, {0, 1}, 0), "2 flights, 1 here");
}

TEST(EmptyList, Texts) {
  const std::vector<Assignment> elsewhere{flight(1, "EGKK", "LFPG", "", false),
                                          flight(2, "EGKK", "EDDF", "", false),
                                          flight(3, "EGSS", "EDDF", "", false)};
  struct Case {
    std::string_view name;
    std::vector<Assignment> list;
    bool only_here;
    std::string search;
    std::string text;
  };
  const Case cases[] = {
      {"nothing loaded", {}, true, "x", "No flights to pick."},
      {"all elsewhere", elsewhere, true, "", "None from EGLL. Untick \"Only from EGLL\" to see 3 more."},
      {"search matches elsewhere", elsewhere, true, " eddf ",
       "None from EGLL. Untick \"Only from EGLL\" to see 2 more."},
      {"search matches nothing", elsewhere, true, "  kjfk ", "Nothing matches \"kjfk\"."},
      {"no filter, no match", elsewhere, false, "kjfk", "Nothing matches \"kjfk\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(empty_list_text(c.list, c.only_here, c.search, "EGLL"), c.text);
  }
}

TEST(RowTexts, Cases) {
  Assignment cargo = flight(1, "EGLL", "EDDF");
  cargo.pax = 0;
  cargo.cargo_kg = 15000;
  cargo.distance_nm = 1234.5;
  Assignment away = flight(2, "EGKK", "LFPG", "", false);
  away.away_nm = 25.4;
  away.fare = 1499.5;
  Assignment free = away;
  free.fare = 0;
  EXPECT_EQ(route_text(cargo), "EGLL → EDDF");
  EXPECT_EQ(row_detail_text(cargo), "Airbus A320 G-T1  ·  1,235 nm  ·  15,000 kg");
  EXPECT_EQ(row_detail_text(away), "Airbus A320 G-T2  ·  200 nm  ·  150 pax");
  EXPECT_EQ(row_detail_parts(cargo), (std::vector<std::string>{"Airbus A320 G-T1", "1,235 nm", "15,000 kg"}));
  EXPECT_EQ(row_away_text(away), "25 nm · 1,500 Cr");
  EXPECT_EQ(row_away_text(free), "25 nm · free");
  EXPECT_EQ(only_here_caption(""), "Only from here");
  EXPECT_EQ(only_here_caption("EGLL"), "Only from EGLL");
}

TEST(SelectionLine, Texts) {
  Assignment a = flight(1, "EGKK", "LFPG", "", false);
  a.fare = 1500;
  EXPECT_EQ(selection_line_text(a), "Flying EGKK to LFPG in G-T1 (ticket to EGKK 1,500 Cr)");
  a.fare = 0;
  EXPECT_EQ(selection_line_text(a), "Flying EGKK to LFPG in G-T1 (free ticket to EGKK)");
  a.here = true;
  EXPECT_EQ(selection_line_text(a), "Flying EGKK to LFPG in G-T1");
}

TEST(FleetText, MarksThePilotsOwnAircraft) {
  EXPECT_EQ(fleet_display_text({.registration = "G-NWVA", .type = "A320"}), "G-NWVA  A320");
  EXPECT_EQ(fleet_display_text({.registration = "G-OWNR", .type = "C172", .own = true}),
            "G-OWNR  C172  (yours)");
}

TEST(FleetCombo, AFlightPickedFromTodaysListShowsItsOwnAircraft) {
  const FleetAircraft other{.id = 3, .registration = "G-OTHR", .type = "B738"};
  Assignment picked = flight(1, "EGLL", "EGWU");
  picked.fleet_id = 9;
  picked.registration = "G-NWVA";
  picked.aircraft = "Airbus A320";
  Assignment unfleeted = picked;
  unfleeted.fleet_id = 0;
  struct Case {
    std::string_view name;
    const FleetAircraft* chosen;
    const Assignment* picked;
    std::string_view shown;
  };
  const Case cases[] = {
      {"picked flight, whatever the box held", &other, &picked, "G-NWVA  Airbus A320"},
      {"picked flight without a fleet aircraft", nullptr, &unfleeted, "Not from the fleet (any aircraft)"},
      {"free flight with a fleet aircraft", &other, nullptr, "G-OTHR  B738"},
      {"free flight, none", nullptr, nullptr, "Not from the fleet (any aircraft)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fleet_combo_text(c.chosen, c.picked), c.shown);
  }
}

}  // namespace
}  // namespace pelmora::test
