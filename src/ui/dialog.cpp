// The modal dialog: title, wrapped text and a row of answer buttons.
#include <string>

#include "ui/keyboard.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {
constexpr float text_width_limit = 380.0f;
constexpr const char* popup_id = "###pelmora_dialog";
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
  ImGui::Dummy(ImVec2(0.0f, dp(8.0f)));
  const auto buttons = dialog_buttons(dialog);
  const std::size_t enter_button = dialog_enter_button(dialog);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    const std::string caption(buttons[i]);
    if (ImGui::Button(caption.c_str())) answer = i;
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
  if (answer) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return answer;
}

}  // namespace pelmora::ui
