// The modal dialog: title, wrapped text and a row of answer buttons; a report's
// address in a field of its own, the keys in a table.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "ui/keyboard.hpp"
#include "ui/layout_probe.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {
constexpr float text_width_limit = 380.0f;
constexpr float address_width_limit = 560.0f;
constexpr const char* popup_id = "###pelmora_dialog";

// The address on one line, never broken at its dots, in a field the pilot can also
// select from; a longer one scrolls in the field.
void draw_address(const std::string& url) {
  const float most = std::min(dp(address_width_limit), ImGui::GetIO().DisplaySize.x - dp(60.0f));
  const float wanted =
      ImGui::CalcTextSize(url.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.0f + dp(2.0f);
  ImGui::SetNextItemWidth(std::max(dp(text_width_limit), std::min(most, wanted)));
  std::string shown = url;
  ImGui::InputText("##report address", &shown, ImGuiInputTextFlags_ReadOnly);
  report_last_item(LaidOutKind::Field, url);
}

void draw_keys() {
  if (!ImGui::BeginTable("##keys", 2, ImGuiTableFlags_SizingFixedFit)) return;
  for (const KeyHelp& k : key_help()) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    text(k.keys);
    ImGui::TableNextColumn();
    text(k.does);
  }
  ImGui::EndTable();
}
}  // namespace

std::optional<std::size_t> draw_dialog(const PendingDialog& dialog) {
  const std::string title = dialog_title(dialog) + popup_id;
  if (!ImGui::IsPopupOpen(popup_id)) ImGui::OpenPopup(popup_id);
  const ImVec2 centre(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f);
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    return std::nullopt;
  }
  std::optional<std::size_t> answer;
  const std::string body = dialog_text(dialog);
  const float wrap = std::min(dp(text_width_limit), ImGui::CalcTextSize(body.c_str()).x);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  text(body);
  ImGui::PopTextWrapPos();
  const auto* address = std::get_if<dialog::ReportAddress>(&dialog);
  if (address) draw_address(address->url);
  if (std::holds_alternative<dialog::Keys>(dialog)) draw_keys();
  ImGui::Dummy(ImVec2(0.0f, dp(8.0f)));
  const auto buttons = dialog_buttons(dialog);
  const std::size_t enter_button = dialog_enter_button(dialog);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    const std::string caption(buttons[i]);
    if (ImGui::Button(caption.c_str())) answer = i;
    report_last_item(LaidOutKind::Button, caption);
    if (i == enter_button) ImGui::SetItemDefaultFocus();
  }
  // Enter presses the focused button, else the safe default; Esc the one that
  // changes nothing. Not in the frame the dialog appears: the key that opened it
  // must not answer it too.
  if (!answer && !ImGui::IsWindowAppearing()) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)) {
      answer = enter_button;
    } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
      answer = dialog_escape_button(dialog);
    }
  }
  if (address && answer && buttons[*answer] == copy_caption) ImGui::SetClipboardText(address->url.c_str());
  if (answer) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return answer;
}

}  // namespace pelmora::ui
