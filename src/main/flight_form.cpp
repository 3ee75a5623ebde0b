// The "Flight" form: filling it from a pick, from a fleet aircraft or from the last
// plan, and turning it into a FlightPlan.
#include "main/flight_form.hpp"

#include <algorithm>

#include "core/printable.hpp"
#include "core/text.hpp"
#include "main/desktop_app.hpp"
#include "main/site_jobs.hpp"

namespace pelmora {

std::string fleet_display_text(const FleetAircraft& aircraft) {
  std::string text = aircraft.registration + "  " + aircraft.type;
  if (aircraft.own) text += "  (yours)";
  return printable(text);
}

std::int32_t clamp_to_range(std::int64_t value, std::int32_t max) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, max));
}

const Assignment* DesktopApp::selected_assignment_record() const {
  if (!selected_assignment || *selected_assignment >= assignments.size()) return nullptr;
  return &assignments[*selected_assignment];
}

const FleetAircraft* DesktopApp::selected_fleet_record() const {
  if (!selected_fleet || *selected_fleet >= fleet.size()) return nullptr;
  return &fleet[*selected_fleet];
}

bool DesktopApp::flight_locked() const {
  return selected_assignment_record() != nullptr;
}

bool DesktopApp::aircraft_locked() const {
  return flight_locked() || selected_fleet_record() != nullptr;
}

void DesktopApp::fill_form_from_plan(const FlightPlan& plan) {
  flight_number = plan.FlightNumber;
  from = plan.Departure;
  to = plan.Arrival;
  aircraft = plan.Aircraft;
  cargo = plan.Cargo;
  load = clamp_to_range(cargo ? plan.CargoKg : plan.Pax, max_load);
  planned_minutes = plan.PlannedMinutes ? clamp_to_range(*plan.PlannedMinutes, max_planned_minutes) : 0;
  pending_assignment_id = plan.AssignmentId;
  pending_fleet_id = plan.FleetId;
}

void DesktopApp::apply_assignment() {
  const Assignment* a = selected_assignment_record();
  if (!a) return;
  from = a->dep;
  to = a->arr;
  aircraft = a->aircraft + ' ' + a->registration;
  cargo = a->pax == 0 && a->cargo_kg > 0;
  load = clamp_to_range(cargo ? a->cargo_kg : a->pax, max_load);
}

void DesktopApp::apply_fleet_aircraft() {
  if (selected_assignment_record()) return;
  const FleetAircraft* f = selected_fleet_record();
  if (!f) return;
  aircraft = f->type + ' ' + f->registration;
  if (f->seats >= 1 && !cargo && load > f->seats) load = f->seats;
}

void DesktopApp::pick_fleet_aircraft(std::optional<std::size_t> index) {
  if (index && *index >= fleet.size()) return;
  const std::optional<std::size_t> current = selected_fleet_record() ? selected_fleet : std::nullopt;
  if (index == current) return;
  selected_fleet = index;
  pending_fleet_id = index ? std::optional<std::int32_t>(fleet[*index].id) : std::nullopt;
  apply_fleet_aircraft();
}

FlightPlan DesktopApp::plan_from_form() const {
  FlightPlan plan;
  plan.FlightNumber = trim(flight_number);
  plan.Departure = trim(from);
  plan.Arrival = trim(to);
  plan.Aircraft = trim(aircraft);
  plan.Cargo = cargo;
  plan.Pax = cargo ? 0 : load;
  plan.CargoKg = cargo ? load : 0;
  if (planned_minutes > 0) plan.PlannedMinutes = planned_minutes;
  if (const Assignment* a = selected_assignment_record()) {
    plan.AssignmentId = a->id;
    plan.FleetId = a->fleet_id;
  } else {
    plan.AssignmentId = pending_assignment_id;
    if (const FleetAircraft* f = selected_fleet_record()) plan.FleetId = f->id;
  }
  return plan;
}

void DesktopApp::start_fleet_load() {
  if (const FleetAircraft* f = selected_fleet_record()) pending_fleet_id = f->id;
  fleet.clear();
  selected_fleet.reset();
  const std::string at = trim(from);
  constexpr std::size_t shortest_code = 3;
  if (at.size() < shortest_code) return;
  run_job<FleetLoaded>([at](DesktopSite& site) { return site.get_fleet(at); });
}

void DesktopApp::on_fleet_loaded(JobOutcome<FleetList> result) {
  if (!result) {
    push_log("Couldn't load the fleet: " + result.error());
    return;
  }
  fleet = std::move(result->aircraft);
  selected_fleet.reset();
  if (pending_fleet_id) {
    const auto it =
        std::ranges::find_if(fleet, [&](const FleetAircraft& f) { return f.id == *pending_fleet_id; });
    if (it != fleet.end()) selected_fleet = static_cast<std::size_t>(it - fleet.begin());
  }
  apply_fleet_aircraft();
}

}  // namespace pelmora
