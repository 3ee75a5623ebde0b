// What a GTK settings file says about dark colours.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/system_theme.hpp"

namespace pelmora {
namespace {

TEST(SystemTheme, GtkSettingsFile) {
  struct Case {
    std::string_view name;
    std::string_view ini;
    std::optional<bool> dark;
  };
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"prefers dark", "[Settings]\ngtk-application-prefer-dark-theme=1\n", true},
      {"prefers dark, spaced and as a word", "[Settings]\n  gtk-application-prefer-dark-theme = true\n",
       true},
      {"prefers light", "[Settings]\ngtk-application-prefer-dark-theme=0\n", false},
      {"a dark theme", "[Settings]\ngtk-theme-name=Adwaita-dark\n", true},
      {"a dark theme wins over the flag",
       "gtk-theme-name=Adwaita-Dark\ngtk-application-prefer-dark-theme=false", true},
      {"a light theme alone", "gtk-theme-name=Adwaita\n", false},
      {"a light theme with the flag", "gtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\r\n",
       true},
      {"comments and other keys", "# gtk-application-prefer-dark-theme=1\ngtk-font-name=Cantarell 11\n",
       std::nullopt},
      {"no equals sign", "gtk-application-prefer-dark-theme\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gtk_settings_prefer_dark(c.ini), c.dark);
  }
}

}  // namespace
}  // namespace pelmora
