// The pilot's pointer in whole-frame tests: finding a widget by moving over its
// window until the toolkit says it is hovered, and clicking where it was found.
// `frame` draws one frame of the window.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace pelmora::test {

using DrawFrame = std::function<void()>;

// The first active window whose name holds `name`, or nullptr.
inline ImGuiWindow* window_named(std::string_view name) {
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->Active && std::string_view(w->Name).find(name) != std::string_view::npos) return w;
  return nullptr;
}

// Where the widget under the id path `path` of `window` is first hovered, moving the
// pointer over the window row by row.
inline std::optional<ImVec2> hover_point(const ImGuiWindow& window, std::initializer_list<const char*> path,
                                         const DrawFrame& frame) {
  ImGuiID id = window.ID;
  for (const char* part : path) id = ImHashStr(part, 0, id);
  const ImRect rect = window.Rect();
  for (float y = rect.Min.y + 1; y < rect.Max.y; y += 4) {
    for (float x = rect.Min.x + 1; x < rect.Max.x; x += 12) {
      ImGui::GetIO().MousePos = ImVec2(x, y);
      frame();
      if (GImGui->HoveredId == id) return ImVec2(x, y);
    }
  }
  return std::nullopt;
}

// Pressed for a frame and let go at `at`, then the pointer off the window.
inline void click_at(ImVec2 at, const DrawFrame& frame) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  frame();
  io.MousePos = ImVec2(-1, -1);
  frame();
}

}  // namespace pelmora::test
