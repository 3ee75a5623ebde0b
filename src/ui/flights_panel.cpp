// The group "Today's flights (25% bonus)": search, filter, the list with its rank
// headers, the status line and the selection line.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/printable.hpp"
#include "platform/text_case.hpp"
#include "ui/flight_row.hpp"
#include "ui/model/flight_picker.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr float list_max_height = 200.0f;
constexpr float list_margin = 4.0f;
constexpr float header_space = 3.0f;

float header_height() {
  return dp(header_space) + ImGui::GetStyle().ItemSpacing.y + ImGui::GetTextLineHeightWithSpacing();
}

bool header_before(const std::vector<Assignment>& assignments, std::size_t row,
                   const std::string& last_rank) {
  return !assignments[row].rank.empty() && assignments[row].rank != last_rank;
}

float list_height(const TodaysFlights& flights, const std::vector<std::size_t>& rows, float width,
                  const UiFonts& fonts) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float row_width = width - 2 * dp(list_margin);
  float height = 0.0f;
  std::string last_rank;
  for (const std::size_t row : rows) {
    if (header_before(flights.assignments, row, last_rank)) {
      height += header_height();
      last_rank = flights.assignments[row].rank;
    }
    height += flight_row_height(flights.assignments[row], row_width, fonts) + spacing;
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

bool draw_row(TodaysFlights& flights, std::size_t index, const UiFonts& fonts) {
  const bool selected = flights.selected == index;
  const bool clicked = draw_flight_row(flights.assignments[index], static_cast<int>(index), selected,
                                       ImGui::GetContentRegionAvail().x, fonts);
  if (selected && flights.scroll_to_selection) {
    ImGui::SetScrollHereY(0.5f);
    flights.scroll_to_selection = false;
  }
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
  clicks.only_here_changed = check_box(caption.c_str(), &flights.only_here);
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
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NavFlattened);
    ImGui::Dummy(ImVec2(0.0f, dp(6.0f)));
    dimmed_text(empty_list_text(flights.assignments, flights.only_here, flights.search, flights.location));
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return;
  }
  ImGui::BeginChild("##flights",
                    ImVec2(group.inner_width(), list_height(flights, rows, group.inner_width(), fonts)), true,
                    ImGuiWindowFlags_NavFlattened);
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
  ImGui::PushFont(fonts.bold);
  const float line_width = ImGui::CalcTextSize(line.c_str()).x;
  ImGui::PopFont();
  const float needed = line_width + ImGui::GetStyle().ItemSpacing.x + button_width(caption);
  ImGui::AlignTextToFramePadding();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.inner_width());
  bold_text(line, fonts.bold);
  ImGui::PopTextWrapPos();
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
