// The tracking buttons and "Open flight report", under the groups of the left
// column. They wrap onto more rows where the column is too narrow for one.
#include <imgui.h>

#include <array>
#include <string_view>

#include "ui/keyboard.hpp"
#include "ui/layout_probe.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr const char* start_caption = "  Start tracking  ";
constexpr const char* file_caption = "File report now";
constexpr const char* cancel_caption = "Cancel flight";
constexpr const char* report_caption = "Open flight report";

// Widths of the buttons in the order drawn; the report's only while it is offered.
std::array<float, 4> widths(const TrackingModel& tracking, const UiFonts& fonts, bool with_start) {
  ImGui::PushFont(fonts.bold);
  const float start = button_width(start_caption);
  ImGui::PopFont();
  const bool flying = tracking.active;
  if (!with_start && !flying) return {};
  return {with_start ? start : 0.0f, button_width(file_caption), button_width(cancel_caption),
          tracking.report_url ? button_width(report_caption) : 0.0f};
}

// Whether the button `w` wide goes beside the one before it.
bool fits_beside(float line_end, float w, float right) {
  return line_end + ImGui::GetStyle().ItemSpacing.x + w <= right;
}

}  // namespace

float tracking_buttons_height(const TrackingModel& tracking, float width, const UiFonts& fonts,
                              bool with_start) {
  const auto w = widths(tracking, fonts, with_start);
  int lines = 0;
  float line_end = 0.0f;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == 0.0f) continue;
    // "Open flight report" always starts a row of its own.
    if (lines == 0 || i == 3 || !fits_beside(line_end, w[i], width)) {
      ++lines;
      line_end = w[i];
    } else {
      line_end += ImGui::GetStyle().ItemSpacing.x + w[i];
    }
  }
  if (lines == 0) return 0.0f;
  return lines * ImGui::GetFrameHeight() + (lines - 1) * ImGui::GetStyle().ItemSpacing.y;
}

TrackingClicks draw_tracking_buttons(const TrackingModel& tracking, float width, const UiFonts& fonts,
                                     bool with_start) {
  TrackingClicks clicks;
  const auto w = widths(tracking, fonts, with_start);
  const float right = ImGui::GetCursorScreenPos().x + width;
  const auto beside = [&](float button) {
    if (fits_beside(ImGui::GetItemRectMax().x, button, right)) ImGui::SameLine();
  };

  // Only an open dialog disables these; the lock of the groups above does not.
  if (with_start) {
    ImGui::BeginDisabled(tracking.active || tracking.travel_busy);
    ImGui::PushFont(fonts.bold);
    clicks.start = ImGui::Button(start_caption);
    ImGui::PopFont();
    ImGui::EndDisabled();
    shortcut_tooltip(Shortcut::start);
    report_last_item(LaidOutKind::Button, start_caption);
  } else if (!tracking.active) {
    // Without the form there is nothing to start, and nothing to file or cancel;
    // the status strip offers the report.
    return clicks;
  }

  if (with_start) beside(w[1]);
  ImGui::BeginDisabled(!(tracking.active && tracking.can_file));
  clicks.file = ImGui::Button(file_caption);
  ImGui::EndDisabled();
  shortcut_tooltip(Shortcut::file_now);
  report_last_item(LaidOutKind::Button, file_caption);

  beside(w[2]);
  ImGui::BeginDisabled(!tracking.active);
  clicks.cancel = ImGui::Button(cancel_caption);
  ImGui::EndDisabled();
  report_last_item(LaidOutKind::Button, cancel_caption);

  if (tracking.report_url) {
    clicks.open_report = ImGui::Button(report_caption);
    report_last_item(LaidOutKind::Button, report_caption);
  }
  return clicks;
}

}  // namespace pelmora::ui
