// Reporting items to a test's layout probe.
#include "ui/layout_probe.hpp"

namespace pelmora::ui {

void report_layout(LaidOutKind kind, std::string_view label, ImVec2 min, ImVec2 max) {
  auto* probe = static_cast<LayoutProbe*>(ImGui::GetIO().UserData);
  if (!probe) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  probe->items.push_back(
      LaidOut{kind, std::string(label), min, max, draw->GetClipRectMin(), draw->GetClipRectMax()});
}

void report_text(std::string_view text, ImVec2 min, ImVec2 max, ImVec4 colour, ImVec4 background,
                 LaidOutKind kind) {
  auto* probe = static_cast<LayoutProbe*>(ImGui::GetIO().UserData);
  if (!probe) return;
  report_layout(kind, text, min, max);
  probe->items.back().colour = colour;
  probe->items.back().background = background;
}

void report_last_item(LaidOutKind kind, std::string_view label) {
  report_layout(kind, label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

}  // namespace pelmora::ui
