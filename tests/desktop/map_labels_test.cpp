// Where the map puts an airport's code beside its dot.
#include "ui/map_labels.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace pelmora::test {
namespace {

using ui::LabelBox;

// Strict comparisons: boxes that only share an edge don't cover each other.
bool covers(const LabelBox& a, const LabelBox& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST(MapLabels, ACodeGoesWhereItCoversNothing) {
  const LabelBox map{ImVec2(0, 0), ImVec2(400, 300)};
  const ImVec2 code(40, 16);
  const ImVec2 dot(200, 150);
  const LabelBox aircraft_on_dot = ui::box_around(dot, 12.5f);
  const LabelBox first_code{ImVec2(207, 142), ImVec2(247, 158)};
  struct Case {
    std::string_view name;
    ImVec2 dot;
    std::vector<LabelBox> taken;
    ImVec2 top_left;  // where the code goes
  };
  // The code stands 7 px beside the dot, centred on its height: 200 + 7 is 207, and 150 - 8 is
  // 142. At dot 390 it would reach 437, past the map's 400, so it goes left, to 390 - 7 - 40 =
  // 343. The arrow around the dot ends at 212.5, so there the code moves out to 215.
  const Case cases[] = {
      {"nothing near: to the right", dot, {}, {207, 142}},
      {"at the map's right edge: to the left", {390, 150}, {}, {343, 142}},
      {"the aircraft over the right: to the left", dot, {ui::box_around({225, 150}, 12.5f)}, {153, 142}},
      {"the aircraft on the dot: clear of its arrow", dot, {aircraft_on_dot}, {215, 142}},
      {"another airport's code on the right: to the left", {195, 152}, {first_code}, {148, 144}},
      {"no place free: to the right all the same",
       dot,
       {LabelBox{ImVec2(0, 0), ImVec2(400, 300)}},
       {207, 142}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelBox placed = ui::place_label(c.dot, code, map, c.taken);
    EXPECT_FLOAT_EQ(placed.min.x, c.top_left.x);
    EXPECT_FLOAT_EQ(placed.min.y, c.top_left.y);
    EXPECT_FLOAT_EQ(placed.max.x - placed.min.x, code.x);
    // Here the taken box fills the whole map, so the code must cover it; only its place is
    // checked.
    if (c.name.starts_with("no place")) continue;
    for (const LabelBox& t : c.taken) EXPECT_FALSE(covers(placed, t));
  }
}

}  // namespace
}  // namespace pelmora::test
