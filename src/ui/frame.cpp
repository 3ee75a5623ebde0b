// The window's layout and the order of work in a frame: the one place that hands the
// app's models to the panels and turns their clicks into the app's handlers.
#include "ui/frame.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/printable.hpp"
#include "ui/keyboard.hpp"
#include "ui/model/flight_picker.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr float column_gap = 12.0f;
constexpr float group_inset = 10.0f;
constexpr float group_gap = 6.0f;
constexpr float buttons_gap = 12.0f;

void space(float points) {
  ImGui::Dummy(ImVec2(0.0f, points));
}

// During a flight the groups the pilot filled in before it stand as one line each,
// so the flight's own things keep the room; a click unfolds one. Between flights
// every group is open.
bool unfolded(const char* title, std::string_view summary, bool flying, bool took_off) {
  if (!flying) return true;
  if (took_off) ImGui::SetNextItemOpen(false, ImGuiCond_Always);
  // The header would clip its text at the edge; cut with "…", the whole in a tooltip.
  const std::string whole = printable(std::string(title) + " · " + std::string(summary));
  const ImGuiStyle& style = ImGui::GetStyle();
  const float room = ImGui::GetContentRegionAvail().x - ImGui::GetFontSize() - style.FramePadding.x * 4.0f;
  const std::string shown = shortened(ImGui::GetFont(), whole, room);
  const bool open = ImGui::CollapsingHeader((shown + "###fold " + title).c_str());
  if (shown != whole && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", whole.c_str());
  return open;
}

std::string flight_summary(const FlightFormModel& form) {
  std::string text = form.flight_number;
  const auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "  ";
    text += part;
  };
  add(form.from + " → " + form.to);
  add(form.aircraft);
  return text;
}

std::string flights_summary(const TodaysFlights& flights) {
  const Assignment* picked = flights.selected_record();
  return picked ? selection_line_text(*picked) : flights.status;
}

// The groups, in a scroll area of their own.
void draw_groups(DesktopApp& app, const UiFonts& fonts) {
  const float groups = ImGui::GetContentRegionAvail().x - dp(group_inset);
  const bool locked = app.tracking.active;
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID flying_id = ImGui::GetID("##flying");
  const bool took_off = locked && !storage->GetBool(flying_id);
  storage->SetBool(flying_id, locked);
  if (unfolded("Airline website", app.account.pilot_line, locked, took_off)) {
    const SitePanelClicks site = draw_site_panel(app.account, locked, groups, fonts);
    if (site.test) app.start_pilot_check();
    if (site.key_in_file) app.keep_key_in_file(*site.key_in_file);
  }
  space(dp(group_gap));
  // Until the flight's link has delivered, a wrong setting can still be mended.
  if (draw_simulator_panel(app.simulator, !app.simulator_editable(), groups, fonts) && locked)
    app.restart_link();
  space(dp(group_gap));

  if (unfolded("Today's flights (25% bonus)", flights_summary(app.flights), locked, took_off)) {
    const FlightsPanelClicks flights = draw_flights_panel(app.flights, locked, groups, fonts);
    if (flights.only_here_changed) app.save_settings();
    if (flights.refresh) app.start_assignments_load();
    if (flights.pick) app.pick_assignment(*flights.pick);
  }
  space(dp(group_gap));

  if (unfolded("Flight", flight_summary(app.form), locked, took_off)) {
    const FlightFormLocks form_locks{
        .locked = locked, .flight_picked = app.flight_locked(), .picked = app.flights.selected_record()};
    const FlightFormClicks form = draw_flight_form(app.form, form_locks, groups, fonts);
    if (form.fleet_pick) app.pick_fleet_aircraft(*form.fleet_pick);
    if (form.load_ofp) app.load_from_simbrief();
    if (form.from_left && !app.flight_locked()) app.start_fleet_load();
  }
}

void act_on(DesktopApp& app, const LogbookClicks& clicks) {
  if (clicks.back) app.logbook.open = false;
  if (clicks.select) app.select_logbook_flight(*clicks.select);
  if (clicks.open_report) app.open_logbook_report();
  if (clicks.ask_export) app.ask_logbook_export();
  if (clicks.format_kml) app.choose_export_format(*clicks.format_kml);
  if (clicks.export_now) app.export_logbook_flight();
  if (clicks.cancel_export) app.logbook.export_asked = false;
}

void act_on(DesktopApp& app, std::optional<StripAction> pressed) {
  if (pressed == StripAction::FileReportNow) app.file_report_now();
  if (pressed == StripAction::OpenReport) app.open_report();
}

// The strip keeps the foot of the window in either view; the rest is `height` tall.
float above_strip(const DesktopApp& app, float width, float height) {
  return std::max(
      1.0f, height - status_strip_height(app.tracking, app.account, width) - ImGui::GetStyle().ItemSpacing.y);
}

void draw_strip(DesktopApp& app, float width) {
  act_on(app, draw_status_strip(app.tracking, app.account, width));
}

void act_on(DesktopApp& app, const TrackingClicks& tracking) {
  if (tracking.start) app.start_tracking();
  if (tracking.file) app.file_report_now();
  if (tracking.cancel) app.dialog = dialog::ConfirmCancel{};
  if (tracking.open_report) app.open_report();
}

// The groups scroll; the tracking buttons stay below them, inside the window at
// any size. While the groups fit, the buttons follow right under them, and where
// the column has room left (a flight under way, the groups folded) the preferences
// take its foot, leaving the right column's height to the flight's views. True
// when the preferences were drawn here.
bool draw_left_column(DesktopApp& app, ImVec2 size, const UiFonts& fonts) {
  const float buttons = tracking_buttons_height(app.tracking, size.x - dp(group_inset), fonts);
  const float preferences = preferences_block_height(size.x, fonts);
  const float most = std::max(dp(60.0f), size.y - dp(buttons_gap) - buttons);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID content_id = ImGui::GetID("##left content height");
  const float content = storage->GetFloat(content_id, most);
  const bool preferences_here = content + dp(buttons_gap) + buttons + dp(12.0f) + preferences <= size.y;
  const float top = ImGui::GetCursorPosY();
  ImGui::BeginChild("##left", ImVec2(size.x, std::min(most, content)), false, ImGuiWindowFlags_NavFlattened);
  draw_groups(app, fonts);
  storage->SetFloat(content_id, ImGui::GetCursorPosY());
  ImGui::EndChild();

  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + dp(buttons_gap));
  ImGui::BeginChild("##buttons", ImVec2(size.x, buttons), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NavFlattened);
  const TrackingClicks tracking = draw_tracking_buttons(app.tracking, size.x - dp(group_inset), fonts);
  ImGui::EndChild();
  act_on(app, tracking);
  if (!preferences_here) return false;
  ImGui::SetCursorPosY(top + size.y - preferences);
  if (draw_preferences_block(app.preferences, size.x, fonts)) app.save_settings();
  return true;
}

// The same rules as the buttons they stand for: what is disabled stays so.
void act_on_shortcut(DesktopApp& app) {
  if (help_pressed()) {
    app.dialog = dialog::Keys{};
    return;
  }
  const auto shortcut = pressed_shortcut();
  if (!shortcut) return;
  TrackingModel& t = app.tracking;
  switch (*shortcut) {
    case Shortcut::start:
      if (!t.active && !t.travel_busy && !app.logbook.open) app.start_tracking();
      return;
    case Shortcut::file_now:
      if (t.active && t.can_file) app.file_report_now();
      return;
    case Shortcut::logbook:
      if (t.compact) return;
      if (app.logbook.open) {
        app.logbook.open = false;
      } else {
        app.open_logbook();
      }
      return;
    case Shortcut::compact:
      if (!app.logbook.open) t.compact = !t.compact;
      return;
  }
}

void draw_central_panel(DesktopApp& app, const UiFonts& fonts) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##central", nullptr, flags);
  ImGui::BeginDisabled(app.dialog.has_value());
  if (app.logbook.open && !app.tracking.compact) {
    act_on(app, draw_logbook_view(app.logbook, ImGui::GetContentRegionAvail(), fonts));
    ImGui::EndDisabled();
    ImGui::End();
    return;
  }
  if (app.tracking.compact) {
    TrackingClicks clicks;
    const ImVec2 room = ImGui::GetContentRegionAvail();
    if (draw_compact_view(app.tracking, clicks, ImVec2(room.x, above_strip(app, room.x, room.y)), fonts,
                          app.preferences.compact_map))
      app.tracking.compact = false;
    act_on(app, clicks);
    draw_strip(app, room.x);
    ImGui::EndDisabled();
    ImGui::End();
    return;
  }

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float column = std::max(1.0f, (avail.x - dp(column_gap)) * 0.5f);
  const float height = above_strip(app, avail.x, avail.y);
  ImGui::BeginGroup();
  const bool preferences_left = draw_left_column(app, ImVec2(column, height), fonts);
  ImGui::EndGroup();
  ImGui::SameLine(0.0f, dp(column_gap));
  ImGui::BeginChild("##right", ImVec2(column, height), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NavFlattened);
  const StatusColumnClicks status =
      draw_status_column(app.tracking, preferences_left ? nullptr : &app.preferences,
                         ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y, fonts);
  if (status.preferences_changed) app.save_settings();
  if (status.compact) app.tracking.compact = true;
  if (status.logbook) app.open_logbook();
  ImGui::EndChild();
  draw_strip(app, avail.x);

  ImGui::EndDisabled();
  ImGui::End();
}

}  // namespace

void draw_window(DesktopApp& app, const UiFonts& fonts) {
  draw_central_panel(app, fonts);
  if (app.dialog) {
    if (const auto pressed = draw_dialog(*app.dialog)) app.press_dialog_button(*pressed);
  }
}

bool run_frame(DesktopApp& app, const UiFonts& fonts, bool close_requested) {
  app.drain_messages();
  if (close_requested && app.on_close_request() == CloseDecision::Close) return true;
  begin_keyboard_frame();
  if (!app.dialog) act_on_shortcut(app);
  draw_window(app, fonts);
  end_keyboard_frame();
  return false;
}

}  // namespace pelmora::ui
