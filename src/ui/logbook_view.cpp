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
constexpr const char* gpx_caption = "GPX (GPS programs)";
constexpr const char* kml_caption = "KML (Google Earth)";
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
  if (!e.verdict_kept) return "FILED";
  return e.approved ? "APPROVED" : "NOT APPROVED";
}

std::string route_line(const LogbookEntry& e) {
  std::string line = e.flight_number.empty() ? "#" + std::to_string(e.flight_id) : e.flight_number;
  return line + "  " + e.departure + " → " + e.arrival;
}

// The verdict and the landing; the aircraft beside them where the row has room,
// else on a line of its own.
std::string verdict_line(const LogbookEntry& e) {
  std::string line = verdict_text(e);
  if (e.landing_fpm)
    line += "  ·  " + format_thousands(std::abs(static_cast<double>(*e.landing_fpm))) + " fpm";
  return line;
}

// The texts of a row as they fit its width, each on its line: what has no room is
// cut with "…", never in the middle of a letter.
struct EntryLines {
  std::string route;
  std::string date;
  std::string verdict;
  std::string aircraft;  // empty: beside the verdict, or none
};

EntryLines entry_lines(const LogbookEntry& e, float width, const UiFonts& fonts) {
  const float pad = dp(4.0f);
  const float room = std::max(1.0f, width - 2 * pad);
  ImFont* font = ImGui::GetFont();
  EntryLines lines;
  lines.date = utc_date(e.block_off ? e.block_off : std::optional<double>(e.filed_at));
  const float date_w = text_width(font, lines.date);
  lines.route = shortened(fonts.bold, printable(route_line(e)), std::max(1.0f, room - date_w - dp(8.0f)));
  lines.verdict = verdict_line(e);
  const std::string aircraft = printable(e.aircraft);
  const std::string together = lines.verdict + "  ·  " + aircraft;
  if (aircraft.empty()) {
    lines.verdict = shortened(font, lines.verdict, room);
  } else if (text_width(font, together) <= room) {
    lines.verdict = together;
  } else {
    lines.verdict = shortened(font, lines.verdict, room);
    lines.aircraft = shortened(font, aircraft, room);
  }
  return lines;
}

float entry_height(const EntryLines& lines) {
  const float line_count = lines.aircraft.empty() ? 2.0f : 3.0f;
  return ImGui::GetTextLineHeightWithSpacing() * line_count + dp(4.0f);
}

void entry_text(ImFont* font, ImVec2 at, ImVec4 colour, ImVec4 background, const std::string& text) {
  ImGui::GetWindowDrawList()->AddText(font, font->FontSize, at, ImGui::GetColorU32(colour), text.c_str());
  report_text(text, at, ImVec2(at.x + text_width(font, text), at.y + font->FontSize), colour, background);
}

bool draw_entry(const LogbookEntry& e, bool selected, float width, const UiFonts& fonts) {
  const std::string id = "##logbook " + std::to_string(e.local_id);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const EntryLines lines = entry_lines(e, width, fonts);
  const bool clicked =
      ImGui::Selectable(id.c_str(), selected, ImGuiSelectableFlags_None, ImVec2(width, entry_height(lines)));
  report_layout(LaidOutKind::Row, route_line(e), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  // The dimmed texts stay readable on the highlight of the selected row.
  const ImVec4 plain =
      over(ImGui::GetStyleColorVec4(ImGuiCol_ChildBg), ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
  const ImVec4 back = selected ? over(ImGui::GetStyleColorVec4(ImGuiCol_Header), plain) : plain;
  const ImVec4 ink = readable_on(ImGui::GetStyleColorVec4(ImGuiCol_Text), back);
  const ImVec4 dim = readable_on(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), back);
  const float pad = dp(4.0f);
  const float line_h = ImGui::GetTextLineHeightWithSpacing();
  ImFont* font = ImGui::GetFont();
  entry_text(fonts.bold, ImVec2(top.x + pad, top.y + dp(2.0f)), ink, back, lines.route);
  entry_text(font, ImVec2(top.x + width - text_width(font, lines.date) - pad, top.y + dp(2.0f)), dim, back,
             lines.date);
  entry_text(font, ImVec2(top.x + pad, top.y + dp(2.0f) + line_h), dim, back, lines.verdict);
  if (!lines.aircraft.empty())
    entry_text(font, ImVec2(top.x + pad, top.y + dp(2.0f) + 2 * line_h), dim, back, lines.aircraft);
  return clicked;
}

void draw_flight_header(const LogbookEntry& e, float width, const UiFonts& fonts) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  bold_text(printable(route_line(e)) + "  ·  " + verdict_text(e), fonts.bold);
  std::string line = utc_date(e.block_off);
  if (!e.aircraft.empty()) line += "  ·  " + printable(e.aircraft);
  if (const auto seconds = filed_block_seconds(e.block_off, e.block_on))
    line += "  ·  block " + block_time_text(*seconds);
  if (e.verdict_kept) {
    line += "  ·  " + format_thousands(e.distance_nm) + " nm  ·  score " + std::to_string(e.score) + "  ·  " +
            format_thousands(e.revenue_cr) + " Cr";
  }
  ImGui::TextWrapped("%s", line.c_str());
  if (!e.verdict_kept)
    ImGui::TextWrapped("%s",
                       "Filed on the site while the flight journal couldn't be written: the site's "
                       "verdict wasn't kept, and the track is what the journal had.");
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
  // Without the site's answer there is no report address to open.
  if (flight.entry.verdict_kept) {
    clicks.open_report = ImGui::Button(report_caption);
    report_last_item(LaidOutKind::Button, report_caption);
    ImGui::SameLine();
  }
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
    if (!logbook.plan_rows.empty() && ImGui::BeginTabItem("Plan")) {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + size.x);
      bold_text(printable(logbook.plan_heading), fonts.bold);
      ImGui::PopTextWrapPos();
      ImGui::Dummy(ImVec2(0.0f, dp(4.0f)));
      draw_plan_table(logbook.plan_rows, std::min(size.x, dp(420.0f)));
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
  if (radio_button(gpx_caption, !logbook.export_kml)) clicks.format_kml = false;
  report_last_item(LaidOutKind::Choice, gpx_caption);
  ImGui::SameLine();
  if (radio_button(kml_caption, logbook.export_kml)) clicks.format_kml = true;
  report_last_item(LaidOutKind::Choice, kml_caption);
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
