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

float list_height(const TodaysFlights& flights, const std::vector<std::size_t>& rows, const UiFonts& fonts) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  float height = 0.0f;
  std::string last_rank;
  for (const std::size_t row : rows) {
    if (header_before(flights.assignments, row, last_rank)) {
      height += header_height();
      last_rank = flights.assignments[row].rank;
    }
    height += row_height(fonts) + spacing;
  }
  return std::min(dp(list_max_height), height - spacing + 2 * dp(list_margin));
}

void draw_header(const TodaysFlights& flights, const std::vector<std::size_t>& rows, std::size_t row,
                 const UiFonts& fonts) {
  ImGui::Dummy(ImVec2(0.0f, dp(header_space)));
  bold_text(printable(to_upper_full(flights.assignments[row].rank)), fonts.bold);
  ImGui::SameLine();
  dimmed_text(rank_header_text(flights.assignments, rows, row));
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
bool draw_row(TodaysFlights& flights, std::size_t index, const UiFonts& fonts) {
  const Assignment& a = flights.assignments[index];
  const bool selected = flights.selected == index;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;

  ImGui::PushID(static_cast<int>(index));
  const bool clicked = ImGui::Selectable("##row", selected, 0, ImVec2(width, row_height(fonts)));
  ImGui::PopID();
  if (selected && flights.scroll_to_selection) {
    ImGui::SetScrollHereY(0.5f);
    flights.scroll_to_selection = false;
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

void draw_search_row(TodaysFlights& flights, const GroupBox& group, FlightsPanelClicks& clicks) {
  const auto& style = ImGui::GetStyle();
  ImGui::AlignTextToFramePadding();
  text("Search");
  ImGui::SameLine();
  const std::string caption = only_here_caption(flights.location);
  const float check_width =
      ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(caption.c_str()).x;
  const float refresh_width = button_width("Refresh");
  const float field_width = group.rest_width() - refresh_width - check_width - 2 * style.ItemSpacing.x;
  ImGui::SetNextItemWidth(std::max(dp(40.0f), field_width));
  const std::string hint(search_hint);
  ImGui::InputTextWithHint("##search", hint.c_str(), &flights.search);
  if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
    flights.search.clear();
  ImGui::SameLine();
  clicks.only_here_changed = ImGui::Checkbox(caption.c_str(), &flights.only_here);
  ImGui::SameLine();
  ImGui::BeginDisabled(flights.busy);
  clicks.refresh = ImGui::Button("Refresh");
  ImGui::EndDisabled();
}

void draw_list(TodaysFlights& flights, const GroupBox& group, const UiFonts& fonts,
               FlightsPanelClicks& clicks) {
  const std::vector<std::size_t> rows = visible_rows(flights.assignments, flights.only_here, flights.search);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(dp(list_margin), dp(list_margin)));
  if (rows.empty()) {
    const float height = dp(6.0f) + ImGui::GetTextLineHeightWithSpacing() + 2 * dp(list_margin);
    ImGui::BeginChild("##flights_empty", ImVec2(group.inner_width(), height), true,
                      ImGuiWindowFlags_NoScrollbar);
    ImGui::Dummy(ImVec2(0.0f, dp(6.0f)));
    dimmed_text(empty_list_text(flights.assignments, flights.only_here, flights.search, flights.location));
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return;
  }
  ImGui::BeginChild("##flights", ImVec2(group.inner_width(), list_height(flights, rows, fonts)), true);
  std::string last_rank;
  for (const std::size_t row : rows) {
    if (header_before(flights.assignments, row, last_rank)) {
      draw_header(flights, rows, row, fonts);
      last_rank = flights.assignments[row].rank;
    }
    if (draw_row(flights, row, fonts)) clicks.pick = std::optional<std::size_t>(row);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

void draw_selection_line(const TodaysFlights& flights, bool locked, const GroupBox& group,
                         const UiFonts& fonts, FlightsPanelClicks& clicks) {
  const Assignment* a = flights.selected_record();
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
  ImGui::BeginDisabled(locked);
  if (ImGui::Button(caption)) clicks.pick = std::optional<std::size_t>();
  ImGui::EndDisabled();
}

}  // namespace

FlightsPanelClicks draw_flights_panel(TodaysFlights& flights, bool locked, float width,
                                      const UiFonts& fonts) {
  FlightsPanelClicks clicks;
  GroupBox group("Today's flights (25% bonus)", width, fonts.bold);
  ImGui::BeginDisabled(locked);
  draw_search_row(flights, group, clicks);
  ImGui::Dummy(ImVec2(0.0f, dp(2.0f)));
  draw_list(flights, group, fonts, clicks);
  ImGui::EndDisabled();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.inner_width());
  dimmed_text(flights.status);
  ImGui::PopTextWrapPos();
  draw_selection_line(flights, locked, group, fonts, clicks);
  return clicks;
}

}  // namespace pelmora::ui
