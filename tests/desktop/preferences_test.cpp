// The pilot's preferences: the theme the window takes and what is kept of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop_fixture.hpp"

namespace pelmora::test {
namespace {

TEST(Preferences, TheThemeFollowsTheChoiceOrTheSystem) {
  struct Case {
    std::string_view name;
    std::string stored;
    std::optional<bool> system_dark;
    bool dark;
    std::string saved;
  };
  const Case cases[] = {
      {"system dark", "system", true, true, "system"},
      {"system light", "system", false, false, "system"},
      {"system says nothing", "system", std::nullopt, false, "system"},
      {"light over a dark system", "light", true, false, "light"},
      {"dark over a light system", "dark", false, true, "dark"},
      {"an unknown word follows the system", "sepia", true, true, "system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    f.stored_settings.Theme = c.stored;
    f.system_dark = c.system_dark;
    DesktopApp& app = f.make();
    EXPECT_EQ(app.preferences.dark(), c.dark);
    app.save_settings();
    ASSERT_FALSE(f.saved.empty());
    EXPECT_EQ(f.saved.back().Theme, c.saved);
  }
}

TEST(Preferences, ChangesAreKept) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  EXPECT_TRUE(app.preferences.notifications);
  app.preferences.notifications = false;
  app.preferences.theme = ThemeChoice::Dark;
  app.save_settings();
  ASSERT_FALSE(f.saved.empty());
  EXPECT_FALSE(f.saved.back().Notifications);
  EXPECT_EQ(f.saved.back().Theme, "dark");
}

}  // namespace
}  // namespace pelmora::test
