// Whether the desktop asks applications for dark colours.
#pragma once

#include <optional>
#include <string_view>

namespace pelmora {

// Linux: the desktop portal's colour scheme, else the GTK settings; Windows: the
// apps theme of the personalisation settings. nullopt when nothing says either way.
// May wait up to a second for the portal.
std::optional<bool> system_prefers_dark();

// The preference a GTK settings.ini holds ("gtk-application-prefer-dark-theme", or
// a theme named "…-dark"), nullopt when it holds none.
std::optional<bool> gtk_settings_prefer_dark(std::string_view settings_ini);

}  // namespace pelmora
