// The group "Airline website": where the site is, the key, and who signed in.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "api/site_address.hpp"
#include "ui/keyboard.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {
constexpr const char* site_address_hint = "Your airline's website, https://…";
constexpr const char* key_file_caption = "Keep it in a file only I can read";
constexpr const char* no_keyring_text =
    "No keyring is available here, so the key is not kept for the next start.";
}  // namespace

SitePanelClicks draw_site_panel(SiteAccount& account, bool locked, float width, const UiFonts& fonts) {
  SitePanelClicks clicks;
  GroupBox group("Airline website", width, fonts.bold);

  ImGui::BeginDisabled(locked);
  group.row_label("Site address");
  ImGui::SetNextItemWidth(group.rest_width());
  // The window opens with the typing where the pilot starts: the first empty field.
  const bool address_empty = account.site_address.empty();
  focus_first("##first focus address", address_empty && !locked);
  const bool address_entered = ImGui::InputTextWithHint(
      "##site_address", site_address_hint, &account.site_address, ImGuiInputTextFlags_EnterReturnsTrue);
  if (account.key_sent_unencrypted()) {
    group.row_label("");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.rest_width());
    coloured_text(unencrypted_key_warning, warning_colour);
    ImGui::PopTextWrapPos();
  }

  group.row_label("API key");
  const float test_width = button_width("Test");
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetNextItemWidth(std::max(1.0f, group.rest_width() - test_width - spacing));
  focus_first("##first focus key", !address_empty && account.api_key.empty() && !locked);
  // Enter in either field is "Test", as pilots paste the key and press Enter.
  const bool entered =
      ImGui::InputText("##api_key", &account.api_key,
                       ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue) ||
      address_entered;
  ImGui::SameLine();
  ImGui::BeginDisabled(account.pilot_busy);
  clicks.test = ImGui::Button("Test") || (entered && !account.pilot_busy && !locked);
  ImGui::EndDisabled();
  ImGui::EndDisabled();

  group.row_label("");
  // Error texts from the site can be long; they wrap inside the group.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.rest_width());
  if (account.pilot_line_colour) {
    coloured_text(account.pilot_line, *account.pilot_line_colour);
  } else {
    text(account.pilot_line);
  }
  ImGui::PopTextWrapPos();

  // Only where no keyring took the key, or the pilot already keeps it in a file.
  if (account.key_unprotected || account.key_in_file) {
    group.row_label("");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.rest_width());
    if (!account.key_in_file) coloured_text(no_keyring_text, warning_colour);
    ImGui::PopTextWrapPos();
    if (!account.key_in_file) group.row_label("");
    ImGui::BeginDisabled(locked);
    bool in_file = account.key_in_file;
    if (check_box(key_file_caption, &in_file)) clicks.key_in_file = in_file;
    ImGui::EndDisabled();
  }
  return clicks;
}

}  // namespace pelmora::ui
