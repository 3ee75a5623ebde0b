// The group "Flight": the plan of the next flight.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "core/printable.hpp"
#include "ui/layout_probe.hpp"
#include "ui/model/flight_form.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

constexpr std::size_t icao_chars = 4;
constexpr float cargo_kg_per_point = 20.0f;
constexpr float pax_per_point = 0.2f;
constexpr float minutes_per_point = 0.5f;

// A number field that shows `largest` whole.
float figure_field_width(std::int32_t largest) {
  return ImGui::CalcTextSize(std::to_string(largest).c_str()).x + ImGui::GetStyle().FramePadding.x * 2.0f +
         dp(4.0f);
}

std::optional<std::optional<std::size_t>> draw_fleet_combo(const FlightFormModel& form,
                                                           const Assignment* picked) {
  std::optional<std::optional<std::size_t>> pick;
  const FleetAircraft* chosen = form.selected_fleet_record();
  const std::string none(no_fleet_aircraft_text);
  const std::string shown = fleet_combo_text(chosen, picked);
  if (!ImGui::BeginCombo("##fleet", shown.c_str())) return pick;
  if (ImGui::Selectable(none.c_str(), chosen == nullptr)) pick = std::optional<std::size_t>();
  for (std::size_t i = 0; i < form.fleet.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(fleet_display_text(form.fleet[i]).c_str(), chosen == &form.fleet[i])) {
      pick = std::optional<std::size_t>(i);
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return pick;
}

constexpr const char* load_ofp_caption = "Load from SimBrief";
constexpr const char* simbrief_user_hint = "Navigraph alias or pilot ID";

// The SimBrief user and the button that fills the form from the latest OFP, with
// the line saying what it filled, from which OFP, or why nothing came.
bool draw_simbrief_row(FlightFormModel& form, const GroupBox& group) {
  group.row_label("SimBrief");
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetNextItemWidth(std::max(1.0f, group.rest_width() - button_width(load_ofp_caption) - spacing));
  // Enter in the field loads, as in the site's fields it tests.
  const bool entered = ImGui::InputTextWithHint("##simbrief_user", simbrief_user_hint, &form.simbrief_user,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  ImGui::BeginDisabled(form.ofp_busy);
  const bool load = ImGui::Button(load_ofp_caption) || (entered && !form.ofp_busy);
  report_last_item(LaidOutKind::Button, load_ofp_caption);
  ImGui::EndDisabled();
  if (!form.ofp_line.empty()) {
    group.row_label("");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + group.rest_width());
    dimmed_text(printable(form.ofp_line));
    ImGui::PopTextWrapPos();
  }
  return load;
}

}  // namespace

FlightFormClicks draw_flight_form(FlightFormModel& form, FlightFormLocks locks, float width,
                                  const UiFonts& fonts) {
  FlightFormClicks clicks;
  GroupBox group("Flight", width, fonts.bold);
  const bool flight_locked = locks.flight_picked;
  const bool aircraft_locked = form.aircraft_locked(locks.flight_picked);
  ImGui::BeginDisabled(locks.locked);

  clicks.load_ofp = draw_simbrief_row(form, group);

  group.row_label("Flight number");
  ImGui::SetNextItemWidth(group.rest_width());
  upper_case_field("##flight_number", &form.flight_number);

  ImGui::BeginDisabled(flight_locked);
  group.row_label("From (ICAO)");
  ImGui::SetNextItemWidth(group.rest_width());
  upper_case_field("##from", &form.from, icao_chars);
  clicks.from_left = ImGui::IsItemDeactivated();

  group.row_label("To (ICAO)");
  ImGui::SetNextItemWidth(group.rest_width());
  upper_case_field("##to", &form.to, icao_chars);

  group.row_label("Fleet aircraft");
  ImGui::SetNextItemWidth(group.rest_width());
  clicks.fleet_pick = draw_fleet_combo(form, locks.picked);
  ImGui::EndDisabled();

  group.row_label("Aircraft");
  ImGui::SetNextItemWidth(group.rest_width());
  ImGui::BeginDisabled(aircraft_locked);
  ImGui::InputText("##aircraft", &form.aircraft);
  ImGui::EndDisabled();

  group.row_label("Load");
  if (radio_button("Passengers", !form.cargo)) form.cargo = false;
  ImGui::SameLine();
  if (radio_button("Cargo (kg)", form.cargo)) form.cargo = true;
  ImGui::SameLine();
  // Where the choice leaves too little room for the largest load, the figure goes
  // under it: a field narrower than its figure shows "12" for 120.
  if (group.rest_width() < figure_field_width(max_load)) {
    ImGui::NewLine();
    group.row_label("");
  }
  ImGui::SetNextItemWidth(group.rest_width());
  ImGui::DragInt("##load", &form.load, form.cargo ? cargo_kg_per_point : pax_per_point, 0, max_load, "%d",
                 ImGuiSliderFlags_AlwaysClamp);
  report_last_item(LaidOutKind::Field, std::to_string(form.load));

  group.row_label("Planned (min)");
  const float optional_width = ImGui::CalcTextSize("optional").x + ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetNextItemWidth(group.rest_width() - optional_width);
  ImGui::DragInt("##planned", &form.planned_minutes, minutes_per_point, 0, max_planned_minutes, "%d",
                 ImGuiSliderFlags_AlwaysClamp);
  report_last_item(LaidOutKind::Field, std::to_string(form.planned_minutes));
  ImGui::SameLine();
  dimmed_text("optional");

  ImGui::EndDisabled();
  return clicks;
}

}  // namespace pelmora::ui
