// The simulator table holding together: every row reads back through its key,
// builds a link that answers with the row's texts, and no two rows share a choice,
// key or text the pilot tells them apart by.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/sim_choice.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {
namespace {

// Going through the table itself means a new row is checked without touching this test. Rows are
// taken by reference because their addresses are compared below.
TEST(SimTable, EveryRowReadsBackAndBuildsItsLink) {
  for (const SimDescriptor& sim : sim_table()) {
    SCOPED_TRACE(sim.key);
    EXPECT_FALSE(sim.key.empty());
    EXPECT_FALSE(sim.display_name.empty());
    EXPECT_FALSE(sim.picker_label.empty());
    EXPECT_EQ(sim_choice_from_key(sim.key), sim.choice);
    // Compares addresses, not contents: the lookup must return the table's own row, so a copy
    // would fail, and so would another row with the same choice.
    EXPECT_EQ(&sim_descriptor(sim.choice), &sim);
    EXPECT_EQ(sim_choice_key(sim.choice), sim.key);
    EXPECT_EQ(sim_choice_label(sim.choice), sim.picker_label);
    // The automatic row is let off because it is the one doing the looking and is never named in
    // that text.
    if (sim.choice != SimChoice::Auto) {
      EXPECT_FALSE(sim.short_name.empty()) << "the automatic choice names it while looking";
    }

    // Nothing runs before start, so building one is harmless.
    ASSERT_TRUE(sim.make);
    // Default settings are enough, as the link is only asked for its key and name.
    const auto link = sim.make(LinkSettings{});
    ASSERT_TRUE(link);
    // A row that sets reads gives its link the key of the simulator it reads, and other rows give
    // their own. The bridge's link, for example, answers "msfs" while keeping its own display
    // name.
    EXPECT_EQ(link->key(), sim_descriptor(sim.reads.value_or(sim.choice)).key);
    EXPECT_EQ(link->display_name(), sim.display_name);
  }
}

TEST(SimTable, RowsAreToldApart) {
  std::set<SimChoice> choices;
  std::set<std::string_view> keys;
  std::set<std::string_view> labels;
  std::set<std::string_view> names;
  int automatic = 0;
  for (const SimDescriptor& sim : sim_table()) {
    SCOPED_TRACE(sim.key);
    // insert().second is false when the value is already in the set, so the repeat is reported at
    // the row where it occurs. The next three checks work the same way.
    EXPECT_TRUE(choices.insert(sim.choice).second) << "a choice twice in the picker";
    EXPECT_TRUE(keys.insert(sim.key).second) << "a key that reads back as another row";
    EXPECT_TRUE(labels.insert(sim.picker_label).second) << "two picker entries look alike";
    EXPECT_TRUE(names.insert(sim.display_name).second) << "\"Using {name}.\" can't tell them apart";
    if (sim.choice == SimChoice::Auto) ++automatic;
  }
  // With none there would be no row for unknown keys to fall back to, and with two the fallback
  // would be ambiguous.
  EXPECT_EQ(automatic, 1);
  EXPECT_EQ(sim_table().front().choice, SimChoice::Auto) << "the picker starts with the automatic choice";
}

TEST(SimTable, SettingsEachChoiceReads) {
  struct Case {
    std::string_view name;
    SimChoice choice;
    LinkSetting setting;
    bool used;
  };
  // The automatic choice runs the X-Plane and bridge links side by side, so it reads the settings
  // of both. MSFS takes no X-Plane address, and X-Plane and the bridge each leave the other's port
  // alone.
  const Case cases[] = {
      {"automatic: the X-Plane host", SimChoice::Auto, LinkSetting::XPlaneHost, true},
      {"automatic: the X-Plane port", SimChoice::Auto, LinkSetting::XPlanePort, true},
      {"MSFS: no host", SimChoice::Msfs, LinkSetting::XPlaneHost, false},
      {"MSFS: no port", SimChoice::Msfs, LinkSetting::XPlanePort, false},
      {"X-Plane: the host", SimChoice::XPlane, LinkSetting::XPlaneHost, true},
      {"X-Plane: the port", SimChoice::XPlane, LinkSetting::XPlanePort, true},
      {"X-Plane: no bridge port", SimChoice::XPlane, LinkSetting::BridgePort, false},
      {"bridge: its host", SimChoice::MsfsBridge, LinkSetting::BridgeHost, true},
      {"bridge: its port", SimChoice::MsfsBridge, LinkSetting::BridgePort, true},
      {"bridge: no X-Plane port", SimChoice::MsfsBridge, LinkSetting::XPlanePort, false},
      {"automatic: the bridge's port too", SimChoice::Auto, LinkSetting::BridgePort, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sim_uses(c.choice, c.setting), c.used);
  }
}

TEST(SimTable, LookingForNamesEverySimulator) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> names;
    std::string_view text;
  };
  // Names are joined with commas, except that the last follows "or" without a comma before it. A
  // single name gets neither, and three give "MSFS, X-Plane or Other".
  const Case cases[] = {
      {"one", {"MSFS"}, "Looking for MSFS…"},
      {"two", {"MSFS", "X-Plane"}, "Looking for MSFS or X-Plane…"},
      {"three", {"MSFS", "X-Plane", "Other"}, "Looking for MSFS, X-Plane or Other…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The names are passed in directly, so the joining is checked on every platform whatever rows
    // the table holds.
    EXPECT_EQ(looking_for_text(c.names), c.text);
  }
#ifdef _WIN32
  // This text is put together for the platform, so each build checks only its own wording.
  EXPECT_EQ(automatic_looking_for_text(), "Looking for MSFS or X-Plane…");
#else
  // no SimConnect.dll outside Windows: MSFS is only heard through its bridge
  EXPECT_EQ(automatic_looking_for_text(), "Looking for X-Plane or the MSFS bridge…");
#endif
}

}  // namespace
}  // namespace pelmora
