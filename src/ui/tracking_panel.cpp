// The row of tracking buttons under the "Flight" group, and "Open flight report".
#include <imgui.h>

#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

TrackingClicks draw_tracking_buttons(const TrackingModel& tracking, const UiFonts& fonts) {
  TrackingClicks clicks;
  // Only an open dialog disables these; the lock of the groups above does not.
  ImGui::BeginDisabled(tracking.active || tracking.travel_busy);
  ImGui::PushFont(fonts.bold);
  clicks.start = ImGui::Button("  Start tracking  ");
  ImGui::PopFont();
  ImGui::EndDisabled();

  ImGui::SameLine();
  ImGui::BeginDisabled(!(tracking.active && tracking.can_file));
  clicks.file = ImGui::Button("File report now");
  ImGui::EndDisabled();

  ImGui::SameLine();
  ImGui::BeginDisabled(!tracking.active);
  clicks.cancel = ImGui::Button("Cancel flight");
  ImGui::EndDisabled();

  if (tracking.report_url) clicks.open_report = ImGui::Button("Open flight report");
  return clicks;
}

}  // namespace pelmora::ui
