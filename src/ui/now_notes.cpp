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
constexpr float band_pad = 4.0f;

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

float text_width(std::string_view s) {
  return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
}

// How many rows the trip line takes in `inner_width`, its parts kept whole.
int trip_line_rows(std::string_view line, float inner_width) {
  const float gap = text_width(part_separator);
  int rows = 0;
  float used = 0.0f;
  for (const std::string_view part : parts_of(line)) {
    const float width = text_width(part);
    if (rows > 0 && used + gap + width <= inner_width) {
      used += gap + width;
    } else {
      ++rows;
      used = width;
    }
  }
  return rows;
}

// The trip line's parts kept whole: where the box is too narrow for all of them,
// the line breaks between parts rather than inside one.
void trip_line(const std::string& line, float inner_width) {
  const float left = ImGui::GetCursorPosX();
  const float gap = text_width(part_separator);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImVec2 bottom = top;
  float used = 0.0f;
  bool first = true;
  ImGui::BeginGroup();
  for (const std::string_view part : parts_of(line)) {
    const float width = text_width(part);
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
  const float pad = dp(band_pad);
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

// Room for the trip line at its longest and one warning: what the box holds in the
// air, so the tabs under it stay put as the notes come and go.
bool in_the_air(Phase phase) {
  return phase == Phase::Takeoff || phase == Phase::Climb || phase == Phase::Cruise ||
         phase == Phase::Descent;
}

float reserved_height(float inner_width, const UiFonts& fonts, bool with_plan) {
  constexpr std::string_view longest = "Time to go 00:00 · ETA 00:00 · Fuel at arrival -00,000 kg";
  // A flight with an OFP adds the planned landing fuel to the line.
  constexpr std::string_view longest_planned =
      "Time to go 00:00 · ETA 00:00 · Fuel at arrival -00,000 kg · Planned landing fuel 00,000 kg (+00,000 "
      "kg)";
  ImGui::PushFont(fonts.figures);
  const float trip = static_cast<float>(trip_line_rows(with_plan ? longest_planned : longest, inner_width)) *
                     ImGui::GetTextLineHeightWithSpacing();
  ImGui::PopFont();
  ImGui::PushFont(fonts.bold);
  const float band = ImGui::GetTextLineHeight() + 2 * dp(band_pad) + ImGui::GetStyle().ItemSpacing.y;
  ImGui::PopFont();
  return trip + band;
}

}  // namespace

void draw_now_notes(const TrackingModel& tracking, float inner_width, const UiFonts& fonts) {
  const float top = ImGui::GetCursorPosY();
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
  // On the ground the Landing and Profile views need the room more, and a note
  // there is rare (a sim rate while taxiing).
  if (!tracking.active || !tracking.phase || !in_the_air(*tracking.phase)) return;
  const float rest =
      reserved_height(inner_width, fonts, tracking.ofp.has_value()) - (ImGui::GetCursorPosY() - top);
  if (rest > 0.0f) ImGui::Dummy(ImVec2(inner_width, rest - ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace pelmora::ui
