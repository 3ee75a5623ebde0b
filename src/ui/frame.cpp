// The window's layout and the order of work in a frame: the one place that hands the
// app's models to the panels and turns their clicks into the app's handlers.
#include "ui/frame.hpp"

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

void draw_left_column(DesktopApp& app, float width, const UiFonts& fonts) {
  const float groups = width - dp(group_inset);
  const bool locked = app.tracking.active;
  const SitePanelClicks site = draw_site_panel(app.account, locked, groups, fonts);
  if (site.test) app.start_pilot_check();
  space(dp(group_gap));
  draw_simulator_panel(app.simulator, locked, groups, fonts);
  space(dp(group_gap));

  const FlightsPanelClicks flights = draw_flights_panel(app.flights, locked, groups, fonts);
  if (flights.only_here_changed) app.save_settings();
  if (flights.refresh) app.start_assignments_load();
  if (flights.pick) app.pick_assignment(*flights.pick);
  space(dp(group_gap));

  const FlightFormLocks form_locks{.locked = locked, .flight_picked = app.flight_locked()};
  const FlightFormClicks form = draw_flight_form(app.form, form_locks, groups, fonts);
  if (form.fleet_pick) app.pick_fleet_aircraft(*form.fleet_pick);
  if (form.from_left && !app.flight_locked()) app.start_fleet_load();
  space(dp(buttons_gap));

  const TrackingClicks tracking = draw_tracking_buttons(app.tracking, fonts);
  if (tracking.start) app.start_tracking();
  if (tracking.file) app.file_report_now();
  if (tracking.cancel) app.dialog = dialog::ConfirmCancel{};
  if (tracking.open_report) app.open_report();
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

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float column = std::max(1.0f, (avail.x - dp(column_gap)) * 0.5f);
  const float height = std::max(1.0f, avail.y);
  ImGui::BeginChild("##left", ImVec2(column, height));
  draw_left_column(app, ImGui::GetContentRegionAvail().x, fonts);
  ImGui::EndChild();
  ImGui::SameLine(0.0f, dp(column_gap));
  ImGui::BeginChild("##right", ImVec2(column, height), false, ImGuiWindowFlags_NoScrollbar);
  draw_status_column(app.tracking, ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y, fonts);
  ImGui::EndChild();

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
  draw_window(app, fonts);
  return false;
}

}  // namespace pelmora::ui
