// The logbook in the whole window: the filed flights newest first with their totals
// on the left, the selected one's landing and profile on the right.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "journal/track_export.hpp"
#include "session/block_time.hpp"
#include "ui/flight_maps.hpp"
#include "ui/flight_views.hpp"
#include "ui/keyboard.hpp"
#include "ui/layout_probe.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr const char* back_caption = "Back to tracking";
constexpr const char* export_caption = "Export…";
constexpr const char* report_caption = "Open flight report";
constexpr float list_share = 0.38f;

std::string utc_date(std::optional<double> t) {
  if (!t || !std::isfinite(*t) || std::abs(*t) > 1e12) return "–";
  return utc_iso8601(static_cast<std::int64_t>(*t)).substr(0, 10);
}

std::string hours_text(double hours) {
  const auto minutes = static_cast<long long>(std::llround(hours * 60.0));
  return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
}

std::string totals_text(const LogbookTotals& totals) {
  std::string text = std::to_string(totals.flights) + (totals.flights == 1 ? " flight" : " flights") +
                     "  ·  " + hours_text(totals.block_hours) + " block hours";
  if (totals.average_landing_fpm) {
    text += "  ·  average landing " + format_thousands(std::abs(*totals.average_landing_fpm)) + " fpm";
  }
  return text;
}

std::string verdict_text(const LogbookEntry& e) {
  return e.approved ? "APPROVED" : "NOT APPROVED";
}

std::string route_line(const LogbookEntry& e) {
  std::string line = e.flight_number.empty() ? "#" + std::to_string(e.flight_id) : e.flight_number;
  return line + "  " + e.departure + " → " + e.arrival;
}

// The verdict first: a narrow list cuts the aircraft, not the verdict.
std::string second_line(const LogbookEntry& e) {
  std::string line = verdict_text(e);
  if (e.landing_fpm)
    line += "  ·  " + format_thousands(std::abs(static_cast<double>(*e.landing_fpm))) + " fpm";
  if (!e.aircraft.empty()) line += "  ·  " + e.aircraft;
  return line;
}

bool draw_entry(const LogbookEntry& e, bool selected, float width, const UiFonts& fonts) {
  const std::string id = "##logbook " + std::to_string(e.local_id);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetTextLineHeightWithSpacing() * 2 + dp(4.0f);
  const bool clicked =
      ImGui::Selectable(id.c_str(), selected, ImGuiSelectableFlags_None, ImVec2(width, height));
  report_layout(LaidOutKind::Row, route_line(e), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  const ImU32 dim = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  const std::string date = utc_date(e.block_off ? e.block_off : std::optional<double>(e.filed_at));
  const std::string route = printable(route_line(e));
  draw->AddText(fonts.bold, fonts.bold->FontSize, ImVec2(top.x + dp(4.0f), top.y + dp(2.0f)), ink,
                route.c_str());
  const float date_w = ImGui::CalcTextSize(date.c_str()).x;
  draw->AddText(ImVec2(top.x + width - date_w - dp(4.0f), top.y + dp(2.0f)), dim, date.c_str());
  const std::string second = printable(second_line(e));
  draw->PushClipRect(top, ImVec2(top.x + width, top.y + height), true);
  draw->AddText(ImVec2(top.x + dp(4.0f), top.y + dp(2.0f) + ImGui::GetTextLineHeightWithSpacing()), dim,
                second.c_str());
  draw->PopClipRect();
  return clicked;
}

void draw_flight_header(const LogbookEntry& e, float width, const UiFonts& fonts) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  bold_text(printable(route_line(e)) + "  ·  " + verdict_text(e), fonts.bold);
  std::string line = utc_date(e.block_off);
  if (!e.aircraft.empty()) line += "  ·  " + printable(e.aircraft);
  if (const auto seconds = filed_block_seconds(e.block_off, e.block_on))
    line += "  ·  block " + block_time_text(*seconds);
  line += "  ·  " + format_thousands(e.distance_nm) + " nm  ·  score " + std::to_string(e.score) + "  ·  " +
          format_thousands(e.revenue_cr) + " Cr";
  ImGui::TextWrapped("%s", line.c_str());
  for (const std::string& reason : e.reasons) ImGui::TextWrapped("• %s", printable(reason).c_str());
  ImGui::PopTextWrapPos();
}

void draw_details(const LogbookModel& logbook, LogbookClicks& clicks, ImVec2 size, const UiFonts& fonts) {
  if (!logbook.flight) {
    dimmed_text(logbook.entries.empty() ? "" : "Select a flight to see its landing and profile.");
    return;
  }
  const LogbookFlight& flight = *logbook.flight;
  const float top = ImGui::GetCursorPosY();
  draw_flight_header(flight.entry, size.x, fonts);
  clicks.open_report = ImGui::Button(report_caption);
  report_last_item(LaidOutKind::Button, report_caption);
  ImGui::SameLine();
  clicks.ask_export = ImGui::Button(export_caption);
  report_last_item(LaidOutKind::Button, export_caption);
  const float rest = size.y - (ImGui::GetCursorPosY() - top) - ImGui::GetFrameHeightWithSpacing() -
                     2 * ImGui::GetStyle().ItemSpacing.y;
  if (ImGui::BeginTabBar("##logbook views")) {
    const ImVec2 chart(size.x, std::max(dp(80.0f), rest));
    if (ImGui::BeginTabItem("Map")) {
      draw_logbook_map(logbook, chart, fonts);
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Landing")) {
      draw_landing_view(flight.evidence, flight.entry.landing(flight.evidence), chart, fonts);
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Profile")) {
      draw_profile_view(logbook.profile, chart);
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
}

void draw_export_popup(LogbookModel& logbook, LogbookClicks& clicks) {
  if (logbook.export_asked && !ImGui::IsPopupOpen("Export track")) ImGui::OpenPopup("Export track");
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(std::min(viewport->WorkSize.x - dp(20.0f), dp(520.0f)), 0.0f));
  if (!ImGui::BeginPopupModal("Export track", nullptr, ImGuiWindowFlags_NoResize)) return;
  ImGui::TextUnformatted("File");
  ImGui::SetNextItemWidth(-1.0f);
  char buffer[1024];
  const std::size_t n = std::min(logbook.export_path.size(), sizeof buffer - 1);
  logbook.export_path.copy(buffer, n);
  buffer[n] = '\0';
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  if (ImGui::InputText("##export file", buffer, sizeof buffer)) logbook.export_path = buffer;
  int format = logbook.export_kml ? 1 : 0;
  const bool gpx = ImGui::RadioButton("GPX (GPS programs)", &format, 0);
  ImGui::SameLine();
  const bool kml = ImGui::RadioButton("KML (Google Earth)", &format, 1);
  if (gpx || kml) clicks.format_kml = format == 1;
  ImGui::Spacing();
  if (ImGui::Button("  Export  ") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
    clicks.export_now = true;
  }
  ImGui::SameLine();
  if (ImGui::Button("  Cancel  ") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    clicks.cancel_export = true;
  }
  if (clicks.export_now || clicks.cancel_export) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

LogbookClicks draw_logbook_view(LogbookModel& logbook, ImVec2 size, const UiFonts& fonts) {
  LogbookClicks clicks;
  clicks.back = ImGui::Button(back_caption);
  report_last_item(LaidOutKind::Button, back_caption);
  shortcut_tooltip(Shortcut::logbook);
  ImGui::SameLine(0.0f, dp(16.0f));
  ImGui::AlignTextToFramePadding();
  bold_text("Logbook", fonts.bold);
  ImGui::SameLine(0.0f, dp(12.0f));
  text(totals_text(logbook.totals));
  if (!logbook.status.empty()) dimmed_text(logbook.status);
  ImGui::Dummy(ImVec2(0.0f, dp(4.0f)));

  const float height = std::max(dp(80.0f), size.y - ImGui::GetCursorPosY());
  const float list_w = std::floor(size.x * list_share);
  ImGui::BeginChild("##logbook list", ImVec2(list_w, height), true, ImGuiWindowFlags_NavFlattened);
  const float row_w = ImGui::GetContentRegionAvail().x;
  for (std::size_t i = 0; i < logbook.entries.size(); ++i) {
    if (draw_entry(logbook.entries[i], logbook.selected == i, row_w, fonts)) clicks.select = i;
  }
  ImGui::EndChild();
  ImGui::SameLine(0.0f, dp(10.0f));
  ImGui::BeginChild("##logbook flight", ImVec2(size.x - list_w - dp(10.0f), height), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NavFlattened);
  draw_details(logbook, clicks, ImGui::GetContentRegionAvail(), fonts);
  ImGui::EndChild();
  draw_export_popup(logbook, clicks);
  return clicks;
}

}  // namespace pelmora::ui
