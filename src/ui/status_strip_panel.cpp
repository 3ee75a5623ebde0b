// The status strip across the foot of the window: what the flight waits for, on a
// band coloured by how much it needs the pilot, and the one button that helps.
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ui/layout_probe.hpp"
#include "ui/model/status_strip.hpp"
#include "ui/panels.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr float strip_pad = 6.0f;

ImVec4 tone_base(StripTone tone) {
  const bool dark = style_is_dark();
  switch (tone) {
    case StripTone::Busy: return dark ? ImVec4(0.45f, 0.65f, 1.0f, 1.0f) : ImVec4(0.10f, 0.33f, 0.70f, 1.0f);
    case StripTone::Trouble:
      return dark ? ImVec4(1.0f, 0.72f, 0.30f, 1.0f) : ImVec4(0.62f, 0.33f, 0.0f, 1.0f);
    case StripTone::Quiet: break;
  }
  return ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

float button_room(const StatusStrip& strip) {
  const std::string caption(strip_action_caption(strip.action));
  if (caption.empty()) return 0.0f;
  return button_width(caption.c_str()) + ImGui::GetStyle().ItemSpacing.x;
}

float text_room(const StatusStrip& strip, float width) {
  return std::max(dp(40.0f), width - 2 * dp(strip_pad) - button_room(strip));
}

}  // namespace

float status_strip_height(const TrackingModel& tracking, const SiteAccount& account, float width) {
  const StatusStrip strip = status_strip(tracking, account);
  const float text = ImGui::CalcTextSize(strip.text.c_str(), nullptr, false, text_room(strip, width)).y;
  return std::max(ImGui::GetFrameHeight(), text) + 2 * dp(strip_pad);
}

std::optional<StripAction> draw_status_strip(const TrackingModel& tracking, const SiteAccount& account,
                                             float width) {
  const StatusStrip strip = status_strip(tracking, account);
  const float height = status_strip_height(tracking, account, width);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const ImVec2 bottom_right(top_left.x + width, top_left.y + height);
  const ImVec4 base = tone_base(strip.tone);
  const ImVec4 window = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  const ImVec4 fill =
      over(ImVec4(base.x, base.y, base.z, strip.tone == StripTone::Quiet ? 0.06f : 0.14f), window);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(top_left, bottom_right, ImGui::GetColorU32(fill), dp(4.0f));
  draw->AddRect(top_left, bottom_right, ImGui::GetColorU32(over(ImVec4(base.x, base.y, base.z, 0.5f), fill)),
                dp(4.0f));

  const float room = text_room(strip, width);
  const float text_height = ImGui::CalcTextSize(strip.text.c_str(), nullptr, false, room).y;
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + dp(strip_pad), top_left.y + (height - text_height) * 0.5f));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + room);
  ImGui::PushStyleColor(ImGuiCol_Text, readable_on(base, fill));
  ImGui::TextUnformatted(strip.text.c_str());
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  report_last_item(LaidOutKind::StripText, strip.text);

  std::optional<StripAction> pressed;
  const std::string caption(strip_action_caption(strip.action));
  if (!caption.empty()) {
    const float w = button_width(caption.c_str());
    ImGui::SetCursorScreenPos(
        ImVec2(bottom_right.x - dp(strip_pad) - w, top_left.y + (height - ImGui::GetFrameHeight()) * 0.5f));
    if (ImGui::Button((caption + "##strip").c_str())) pressed = strip.action;
    report_last_item(LaidOutKind::Button, caption);
  }
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(ImVec2(width, height));
  return pressed;
}

}  // namespace pelmora::ui
