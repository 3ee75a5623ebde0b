// The desktop's colour scheme on Linux: the settings portal (GNOME, KDE and others
// answer it), else the GTK 3 settings file.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/session_bus.hpp"
#include "platform/system_theme.hpp"

namespace pelmora {

namespace {

constexpr gint portal_timeout_ms = 1000;

// org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light, 0 says nothing.
std::optional<bool> portal_prefers_dark() {
  GDBusConnection* bus = connect_session_bus();
  if (!bus) return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, portal_timeout_ms, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return std::nullopt;
  std::optional<bool> dark;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The portal wraps the value in a second variant.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(value);
    if (scheme == 1) dark = true;
    if (scheme == 2) dark = false;
  }
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return dark;
}

std::filesystem::path gtk_settings_file() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::filesystem::path(config) / "gtk-3.0" / "settings.ini";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config" / "gtk-3.0" / "settings.ini";
  return {};
}

std::optional<bool> gtk_prefers_dark() {
  if (const char* theme = std::getenv("GTK_THEME"); theme && *theme) {
    const std::string name(theme);
    if (name.ends_with(":dark") || name.ends_with("-dark")) return true;
  }
  const auto file = gtk_settings_file();
  if (file.empty()) return std::nullopt;
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return gtk_settings_prefer_dark(text.str());
}

}  // namespace

std::optional<bool> system_prefers_dark() {
  if (auto dark = portal_prefers_dark()) return dark;
  return gtk_prefers_dark();
}

}  // namespace pelmora
