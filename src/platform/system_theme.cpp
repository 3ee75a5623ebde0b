#include "platform/system_theme.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/text.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {

// "key = value" of a line, both trimmed and the key in lower case; nullopt for
// sections, comments and other lines.
std::optional<std::pair<std::string, std::string>> ini_entry(std::string_view line) {
  const std::string trimmed = trim(line);
  if (trimmed.empty() || trimmed.front() == '[' || trimmed.front() == '#' || trimmed.front() == ';')
    return {};
  const auto equals = trimmed.find('=');
  if (equals == std::string::npos) return {};
  return std::pair{to_lower_full(trim(std::string_view(trimmed).substr(0, equals))),
                   to_lower_full(trim(std::string_view(trimmed).substr(equals + 1)))};
}

}  // namespace

std::optional<bool> gtk_settings_prefer_dark(std::string_view settings_ini) {
  std::optional<bool> prefer;
  std::optional<bool> theme_dark;
  std::size_t start = 0;
  while (start <= settings_ini.size()) {
    const auto end = std::min(settings_ini.find('\n', start), settings_ini.size());
    if (const auto entry = ini_entry(settings_ini.substr(start, end - start))) {
      const auto& [key, value] = *entry;
      if (key == "gtk-application-prefer-dark-theme") prefer = value == "1" || value == "true";
      if (key == "gtk-theme-name") theme_dark = value.ends_with("-dark") || value.ends_with(":dark");
    }
    start = end + 1;
  }
  // A dark theme is dark whatever the flag says; the flag decides for the others.
  if (theme_dark == true) return true;
  if (prefer) return prefer;
  return theme_dark;
}

}  // namespace pelmora
