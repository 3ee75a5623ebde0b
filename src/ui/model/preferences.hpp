// How the pilot likes the window to behave, kept in the settings.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pelmora {

enum class ThemeChoice { System, Light, Dark };

struct ThemeOption {
  ThemeChoice choice;
  std::string_view key;    // in the settings file
  std::string_view label;  // in the window
};
inline constexpr std::array<ThemeOption, 3> theme_options{{
    {ThemeChoice::System, "system", "Like the system"},
    {ThemeChoice::Light, "light", "Light"},
    {ThemeChoice::Dark, "dark", "Dark"},
}};

// A word of the settings file; one it doesn't know follows the system.
inline ThemeChoice theme_from_key(std::string_view key) {
  for (const ThemeOption& option : theme_options)
    if (option.key == key) return option.choice;
  return ThemeChoice::System;
}

inline const ThemeOption& theme_option(ThemeChoice choice) {
  for (const ThemeOption& option : theme_options)
    if (option.choice == choice) return option;
  return theme_options[0];
}

struct Preferences {
  // Touchdown, filing result and a lasting site outage as desktop notices.
  bool notifications = true;
  ThemeChoice theme = ThemeChoice::System;
  // A small map under the "Now" box in the compact view.
  bool compact_map = false;
  // What the desktop asked for when the window opened; light when it said nothing.
  std::optional<bool> system_dark;

  bool dark() const {
    if (theme == ThemeChoice::System) return system_dark.value_or(false);
    return theme == ThemeChoice::Dark;
  }
};

}  // namespace pelmora
