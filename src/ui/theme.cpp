#include "ui/theme.hpp"

#include <imgui.h>

namespace pelmora::ui {

void apply_style(bool dark, float scale) {
  ImGuiStyle style;
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  style.ScaleAllSizes(scale);
  ImGui::GetStyle() = style;
}

bool style_is_dark() {
  const ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  return background.x * 0.2126f + background.y * 0.7152f + background.z * 0.0722f < 0.5f;
}

}  // namespace pelmora::ui
