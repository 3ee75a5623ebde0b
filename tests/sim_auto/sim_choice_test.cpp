// Reading and writing the simulator choice.
#include <gtest/gtest.h>

#include "sim/sim_choice.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {
namespace {

TEST(SimChoice, ReadingKeys) {
  struct Case {
    std::string_view key;
    SimChoice expected;
  };
  // Only exact keys count. Case, a leading space or an underscore instead of a hyphen all fall
  // back to Auto, as the empty key does, so an unknown key never leaves the choice undefined.
  const Case cases[] = {
      {"xplane", SimChoice::XPlane},
      {"msfs", SimChoice::Msfs},
      {"auto", SimChoice::Auto},
      {"", SimChoice::Auto},
      {"MSFS", SimChoice::Auto},
      {"XPlane", SimChoice::Auto},
      {" msfs", SimChoice::Auto},
      {"x-plane", SimChoice::Auto},
      {"msfs-bridge", SimChoice::MsfsBridge},
      {"msfs_bridge", SimChoice::Auto},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(sim_choice_from_key(c.key), c.expected);
  }
}

TEST(SimChoice, KeysAndLabelsInPickerOrder) {
  struct Case {
    SimChoice choice;
    int index;
    std::string_view key;
    std::string_view label;
  };
  // The index is the row's place in the table, which is also the order in the picker.
  const Case cases[] = {
      {SimChoice::Auto, 0, "auto", "Find automatically"},
      {SimChoice::Msfs, 1, "msfs", "Microsoft Flight Simulator"},
      {SimChoice::XPlane, 2, "xplane", "X-Plane"},
      {SimChoice::MsfsBridge, 3, "msfs-bridge", "MSFS (through the bridge)"},
  };
  // A row added to the table without a case here fails this check.
  EXPECT_EQ(sim_table().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Stops before an index past the end is used. ssize is signed like the index, so the
    // comparison mixes no signs.
    ASSERT_LT(c.index, std::ssize(sim_table()));
    EXPECT_EQ(sim_table()[c.index].choice, c.choice);
    EXPECT_EQ(sim_choice_key(c.choice), c.key);
    EXPECT_EQ(sim_choice_label(c.choice), c.label);
    EXPECT_EQ(sim_choice_from_key(sim_choice_key(c.choice)), c.choice);  // written keys read back
  }
}

}  // namespace
}  // namespace pelmora
