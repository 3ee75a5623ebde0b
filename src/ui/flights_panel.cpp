// The group "Today's flights (25% bonus)": search, filter, the list with its rank
// headers, the status line and the selection line.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/printable.hpp"
#include "main/flight_picker.hpp"
#include "platform/text_case.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

inline constexpr Rgb here_colour{46, 139, 87};
inline constexpr Rgb away_colour{200, 120, 20};
constexpr float list_max_height = 200.0f;
constexpr float list_margin = 4.0f;
constexpr float header_space = 3.0f;
constexpr float row_top = 2.0f;
constexpr float row_left = 4.0f;
constexpr float right_gap = 6.0f;

float row_height(const UiFonts& fonts) {
  return dp(row_top) * 2 + fonts.mono_bold->FontSize + ImGui::GetTextLineHeight() + dp(2.0f);
}

float header_height() {
  return dp(header_space) + ImGui::GetStyle().ItemSpacing.y + ImGui::GetTextLineHeightWithSpacing();
}

bool header_before(const std::vector<Assignment>& assignments, std::size_t row,
                   const std::string& last_rank) {
  return !assignments[row].rank.empty() && assignments[row].rank != last_rank;
}

float list_height(const DesktopApp& app, const std::vector<std::size_t>& rows, const UiFonts& fonts) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  float height = 0.0f;
  std::string last_rank;
  for (const std::size_t row : rows) {
    if (header_before(app.assignments, row, last_rank)) {
      height += header_height();
      last_rank = app.assignments[row].rank;
    }
    height += row_height(fonts) + spacing;
  }
  return std::min(dp(list_max_height), height - spacing + 2 * dp(list_margin));
}

void draw_header(const DesktopApp& app, const std::vector<std::size_t>& rows, std::size_t row,
                 const UiFonts& fonts) {
  ImGui::Dummy(ImVec2(0.0f, dp(header_space)));
  bold_text(printable(to_upper_full(app.assignments[row].rank)), fonts.bold);
  ImGui::SameLine();
  dimmed_text(rank_header_text(app.assignments, rows, row));
}

ImU32 text_colour(bool dimmed) {
  return ImGui::GetColorU32(dimmed ? ImGuiCol_TextDisabled : ImGuiCol_Text);
}

void add_text(ImFont* font, ImVec2 pos, ImU32 col, const std::string& s, float clip_right) {
  const ImVec4 clip(pos.x, pos.y, clip_right, pos.y + font->FontSize + dp(2.0f));
  ImGui::GetWindowDrawList()->AddText(font, font->FontSize, pos, col, s.data(), s.data() + s.size(), 0.0f,
                                      &clip);
}

float text_width(ImFont* font, const std::string& s) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
}

// One strip: route and names on the left, where the aircraft is on the right.
bool draw_row(DesktopApp& app, std::size_t index, const UiFonts& fonts) {
  const Assignment& a = app.assignments[index];
  const bool selected = app.selected_assignment == index;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;

  ImGui::PushID(static_cast<int>(index));
  const bool clicked = ImGui::Selectable("##row", selected, 0, ImVec2(width, row_height(fonts)));
  ImGui::PopID();
  if (selected && app.scroll_to_selection) {
    ImGui::SetScrollHereY(0.5f);
    app.scroll_to_selection = false;
  }

  // Right part first: the left part is clipped where it starts.
  const float right_edge = p.x + width - dp(row_left);
  const float line1 = p.y + dp(row_top);
  const float line2 = line1 + fonts.mono_bold->FontSize + dp(2.0f);
  float right_start = right_edge;
  if (a.here) {
    const std::string mark = "✔ here";
    right_start -= text_width(fonts.bold, mark);
    add_text(fonts.bold, ImVec2(right_start, line1), ImGui::GetColorU32(colour(here_colour)), mark,
             right_edge);
  } else {
    const std::string at = "at " + a.dep;
    const std::string away = row_away_text(a);
    const float at_start = right_edge - text_width(fonts.bold, at);
    add_text(fonts.bold, ImVec2(at_start, line1), ImGui::GetColorU32(colour(away_colour)), at, right_edge);
    const float away_start = right_edge - text_width(fonts.regular, away);
    add_text(fonts.regular, ImVec2(away_start, line2), text_colour(!selected), away, right_edge);
    right_start = std::min(at_start, away_start);
  }

  const float left_clip = right_start - dp(right_gap);
  const float left = p.x + dp(row_left);
  const std::string route = route_text(a);
  add_text(fonts.mono_bold, ImVec2(left, line1), text_colour(false), route, left_clip);
  if (a.arr_name && !a.arr_name->empty()) {
    const float name_x = left + text_width(fonts.mono_bold, route) + ImGui::GetStyle().ItemSpacing.x;
    add_text(fonts.regular, ImVec2(name_x, line1 + 1.0f), text_colour(!selected), printable(*a.arr_name),
             left_clip);
  }
  add_text(fonts.regular, ImVec2(left, line2), text_colour(false), row_detail_text(a), left_clip);
  return clicked;
}

void draw_search_row(DesktopApp& app, const GroupBox& group, FlightsPanelClicks& clicks) {
  const auto& style = ImGui::GetStyle();
  ImGui::AlignTextToFramePadding();
  text("Search");
  ImGui::SameLine();
  const std::string caption = only_here_caption(app.location);
  const float check_width =
      ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(caption.c_str()).x;
  const float refresh_width = button_width("Refresh");
  const float field_width = group.rest_width() - refresh_width - check_width - 2 * style.ItemSpacing.x;
  ImGui::SetNextItemWidth(std::max(dp(40.0f), field_width));
  const std::string hint(search_hint);
  ImGui::InputTextWithHint("##search", hint.c_str(), &app.search);
  if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
    app.search.clear();
  ImGui::SameLine();
  clicks.only_here_changed = ImGui::Checkbox(caption.c_str(), &app.only_here);
  ImGui::SameLine();
  ImGui::BeginDisabled(app.assignments_busy);
  clicks.refresh = ImGui::Button("Refresh");
  ImGui::EndDisabled();
}

void draw_list(DesktopApp& app, const GroupBox& group, const UiFonts& fonts, FlightsPanelClicks& clicks) {
  const std::vector<std::size_t> rows = visible_rows(app.assignments, app.only_here, app.search);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(dp(list_margin), dp(list_margin)));
  if (rows.empty()) {
    const float height = dp(6.0f) + ImGui::GetTextLineHeightWithSpacing() + 2 * dp(list_margin);
    ImGui::BeginChild("##flights_empty", ImVec2(group.inner_width(), height), true,
                      ImGuiWindowFlags_NoScrollbar);
    ImGui::Dummy(ImVec2(0.0f, dp(6.0f)));
    dimmed_text(empty_list_text(app.assignments, app.only_here, app.search, app.location));
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return;
  }
  ImGui::BeginChild("##flights", ImVec2(group.inner_width(), list_height(app, rows, fonts)), true);
  std::string last_rank;
  for (const std::size_t row : rows) {
    if (header_before(app.assignments, row, last_rank)) {
      draw_header(app, rows, row, fonts);
      last_rank = app.assignments[row].rank;
    }
    if (draw_row(app, row, fonts)) clicks.pick = std::optional<std::size_t>(row);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

void draw_selection_line(DesktopApp& app, const GroupBox& group, const UiFonts& fonts,
                         FlightsPanelClicks& clicks) {
  const Assignment* a = app.selected_assignment_record();
  if (!a) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.inner_width());
    dimmed_text(free_flight_line);
    ImGui::PopTextWrapPos();
    return;
  }
  const std::string line = selection_line_text(*a);
  const char* caption = "Free flight instead";
  const float needed = text_width(fonts.bold, line) + ImGui::GetStyle().ItemSpacing.x + button_width(caption);
  ImGui::AlignTextToFramePadding();
  bold_text(line, fonts.bold);
  if (needed <= group.inner_width()) ImGui::SameLine();
  ImGui::BeginDisabled(app.tracking);
  if (ImGui::Button(caption)) clicks.pick = std::optional<std::size_t>();
  ImGui::EndDisabled();
}

}  // namespace

FlightsPanelClicks draw_flights_panel(DesktopApp& app, float width, const UiFonts& fonts) {
  FlightsPanelClicks clicks;
  GroupBox group("Today's flights (25% bonus)", width, fonts.bold);
  ImGui::BeginDisabled(app.tracking);
  draw_search_row(app, group, clicks);
  ImGui::Dummy(ImVec2(0.0f, dp(2.0f)));
  draw_list(app, group, fonts, clicks);
  ImGui::EndDisabled();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.inner_width());
  dimmed_text(app.flights_status);
  ImGui::PopTextWrapPos();
  draw_selection_line(app, group, fonts, clicks);
  return clicks;
}

}  // namespace pelmora::ui
