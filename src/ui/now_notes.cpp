// Under the figures of the "Now" box: the trip line in the cruise, and the rule
// figures counting now on a warning-coloured band, while the pilot can still act.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ui/layout_probe.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr std::string_view part_separator = " · ";

ImVec4 background() {
  return ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
}

std::vector<std::string_view> parts_of(std::string_view line) {
  std::vector<std::string_view> parts;
  for (auto at = line.find(part_separator); at != std::string_view::npos; at = line.find(part_separator)) {
    parts.push_back(line.substr(0, at));
    line.remove_prefix(at + part_separator.size());
  }
  parts.push_back(line);
  return parts;
}

// The trip line's parts kept whole: where the box is too narrow for all of them,
// the line breaks between parts rather than inside one.
void trip_line(const std::string& line, float inner_width) {
  const float left = ImGui::GetCursorPosX();
  const float gap =
      ImGui::CalcTextSize(part_separator.data(), part_separator.data() + part_separator.size()).x;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImVec2 bottom = top;
  float used = 0.0f;
  bool first = true;
  ImGui::BeginGroup();
  for (const std::string_view part : parts_of(line)) {
    const float width = ImGui::CalcTextSize(part.data(), part.data() + part.size()).x;
    if (!first && used + gap + width <= inner_width) {
      ImGui::SameLine(0.0f, 0.0f);
      text(part_separator);
      ImGui::SameLine(0.0f, 0.0f);
      used += gap;
    } else if (!first) {
      ImGui::SetCursorPosX(left);
      used = 0.0f;
    }
    text(part);
    used += width;
    first = false;
    bottom = ImVec2(std::max(bottom.x, ImGui::GetItemRectMax().x), ImGui::GetItemRectMax().y);
  }
  ImGui::EndGroup();
  report_text(line, top, bottom, ImGui::GetStyleColorVec4(ImGuiCol_Text), background());
}

// One warning on a band of the warning colour the width of the box.
void warning_band(const std::string& line, float inner_width) {
  const ImVec4 base = colour(warning_colour);
  const ImVec4 fill = over(ImVec4(base.x, base.y, base.z, 0.16f), background());
  const ImVec4 ink = readable_on(base, fill);
  const float pad = dp(4.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + pad, top_left.y + pad));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width - 2 * pad);
  ImGui::PushStyleColor(ImGuiCol_Text, ink);
  ImGui::TextWrapped("%s", line.c_str());
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  report_text(line, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ink, fill);
  const ImVec2 bottom_right(top_left.x + inner_width, ImGui::GetItemRectMax().y + pad);
  draw->ChannelsSetCurrent(0);
  draw->AddRectFilled(top_left, bottom_right, ImGui::GetColorU32(fill), dp(3.0f));
  draw->AddRectFilled(top_left, ImVec2(top_left.x + dp(3.0f), bottom_right.y), ImGui::GetColorU32(ink));
  draw->ChannelsMerge();
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(ImVec2(inner_width, bottom_right.y - top_left.y));
}

}  // namespace

void draw_now_notes(const TrackingModel& tracking, float inner_width, const UiFonts& fonts) {
  if (!tracking.trip_line.empty()) {
    ImGui::PushFont(fonts.figures);
    trip_line(tracking.trip_line, inner_width);
    ImGui::PopFont();
  }
  if (!tracking.rule_warnings.empty()) {
    ImGui::PushFont(fonts.bold);
    for (const std::string& warning : tracking.rule_warnings) warning_band("⚠ " + warning, inner_width);
    ImGui::PopFont();
  }
}

}  // namespace pelmora::ui
