// The right column: the simulator status, the "Now" box and the "Log".
#include <string>
#include <vector>

#include "pelmora_version.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

void draw_now(const TrackingModel& tracking, float width, const UiFonts& fonts) {
  GroupBox group("Now", width, fonts.bold);
  // A filed result is longer than the narrowest column.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.inner_width());
  bold_text(tracking.headline, fonts.headline);
  ImGui::PopTextWrapPos();
  if (!tracking.figures.empty()) {
    ImGui::PushFont(fonts.figures);
    text(tracking.figures);
    ImGui::PopFont();
  }
}

void draw_log(const std::vector<std::string>& log, float width, float height, const UiFonts& fonts) {
  GroupBox group("Log", width, fonts.bold);
  const float list_height =
      std::max(dp(40.0f), height - ImGui::GetTextLineHeightWithSpacing() - 3 * dp(group_margin));
  ImGui::BeginChild("##log", ImVec2(group.inner_width(), list_height), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  const bool pinned = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
  ImGui::PushFont(fonts.log);
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(log.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) text(log[static_cast<std::size_t>(i)]);
  }
  ImGui::PopFont();
  if (pinned) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

constexpr const char* notifications_caption = "Desktop notifications";
constexpr const char* widest_theme = "Like the system";

float theme_combo_width() {
  return ImGui::CalcTextSize(widest_theme).x + ImGui::GetFrameHeight() * 2.0f;
}

float checkbox_gap() {
  return ImGui::GetStyle().ItemSpacing.x * 3.0f;
}

// Whether the theme and the notices fit side by side in `width`.
bool preferences_in_one_line(float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float theme = ImGui::CalcTextSize("Theme").x + style.ItemSpacing.x + theme_combo_width();
  const float checkbox =
      ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(notifications_caption).x;
  return theme + checkbox_gap() + checkbox <= width;
}

float preferences_height(float width) {
  return ImGui::GetFrameHeightWithSpacing() * (preferences_in_one_line(width) ? 1.0f : 2.0f);
}

// The theme and the notices, on one line where they fit; true when the pilot
// changed either.
bool draw_preferences(Preferences& preferences, float width) {
  bool changed = false;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Theme");
  ImGui::SameLine();
  const std::string current(theme_option(preferences.theme).label);
  ImGui::SetNextItemWidth(theme_combo_width());
  if (ImGui::BeginCombo("##theme", current.c_str())) {
    for (const ThemeOption& option : theme_options) {
      const std::string label(option.label);
      if (ImGui::Selectable(label.c_str(), option.choice == preferences.theme) &&
          option.choice != preferences.theme) {
        preferences.theme = option.choice;
        changed = true;
      }
    }
    ImGui::EndCombo();
  }
  if (preferences_in_one_line(width)) ImGui::SameLine(0.0f, checkbox_gap());
  changed |= ImGui::Checkbox(notifications_caption, &preferences.notifications);
  return changed;
}

// Which Pelmora this is, small and out of the way at the foot of the column, for
// the pilot who is asked by a helper.
float version_line_height(const UiFonts& fonts) {
  return fonts.log ? fonts.log->FontSize + ImGui::GetStyle().ItemSpacing.y
                   : ImGui::GetTextLineHeightWithSpacing();
}

void draw_version_line(float width, const UiFonts& fonts) {
  if (fonts.log) ImGui::PushFont(fonts.log);
  const std::string line = "Pelmora " + std::string(program_version);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, width - ImGui::CalcTextSize(line.c_str()).x));
  dimmed_text(line);
  if (fonts.log) ImGui::PopFont();
}

}  // namespace

StatusColumnClicks draw_status_column(const TrackingModel& tracking, Preferences& preferences, float width,
                                      float height, const UiFonts& fonts) {
  const float top = ImGui::GetCursorScreenPos().y;
  text(tracking.sim_status);
  draw_now(tracking, width, fonts);
  ImGui::Dummy(ImVec2(0.0f, dp(6.0f)));
  ImGui::Dummy(ImVec2(0.0f, dp(4.0f)));
  // The preferences line and the version keep their place at the bottom; the log
  // takes the rest.
  draw_log(
      tracking.log, width,
      height - (ImGui::GetCursorScreenPos().y - top) - preferences_height(width) - version_line_height(fonts),
      fonts);
  StatusColumnClicks clicks;
  clicks.preferences_changed = draw_preferences(preferences, width);
  draw_version_line(width, fonts);
  return clicks;
}

}  // namespace pelmora::ui
