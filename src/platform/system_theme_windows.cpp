// The apps theme Windows 10 and 11 keep in the user's personalisation settings.
#include <windows.h>

#include "platform/system_theme.hpp"

namespace pelmora {

std::optional<bool> system_prefers_dark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return light == 0;
}

}  // namespace pelmora
