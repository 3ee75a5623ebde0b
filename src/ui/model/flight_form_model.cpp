// The "Flight" form: filling it from a pick, from a fleet aircraft or from the last
// plan, and turning it into a FlightPlan.
#include "ui/model/flight_form_model.hpp"

#include "api/ofp_plan.hpp"
#include "core/text.hpp"
#include "ui/model/flight_form.hpp"

namespace pelmora {

const FleetAircraft* FlightFormModel::selected_fleet_record() const {
  // The index can outlive the list it was made for, so one past the end counts as no selection.
  // The returned pointer lasts only until the fleet vector changes.
  if (!selected_fleet || *selected_fleet >= fleet.size()) return nullptr;
  return &fleet[*selected_fleet];
}

bool FlightFormModel::aircraft_locked(bool flight_picked) const {
  return flight_picked || selected_fleet_record() != nullptr;
}

void FlightFormModel::fill_fields(const FlightPlan& plan) {
  flight_number = plan.FlightNumber;
  from = plan.Departure;
  to = plan.Arrival;
  aircraft = plan.Aircraft;
  cargo = plan.Cargo;
  // One field holds kilograms or passengers, so cargo has to be set before this line reads it.
  load = clamp_to_range(cargo ? plan.CargoKg : plan.Pax, max_load);
  // Zero stands for "no planned time" in the form, and plan() leaves the field unset for it.
  planned_minutes = plan.PlannedMinutes ? clamp_to_range(*plan.PlannedMinutes, max_planned_minutes) : 0;
}

void FlightFormModel::fill_from_plan(const FlightPlan& plan) {
  fill_fields(plan);
  pending_assignment_id = plan.AssignmentId;
  pending_fleet_id = plan.FleetId;
}

void FlightFormModel::apply_assignment(const Assignment& picked) {
  from = picked.dep;
  to = picked.arr;
  aircraft = picked.aircraft + ' ' + picked.registration;
  // Cargo means freight without passengers: 120 passengers with 2000 kg still fills in a load of
  // 120.
  cargo = picked.pax == 0 && picked.cargo_kg > 0;
  load = clamp_to_range(cargo ? picked.cargo_kg : picked.pax, max_load);
}

void FlightFormModel::apply_ofp(const Ofp& planned) {
  // Starting from an empty plan keeps anything typed earlier out of the result.
  fill_fields(plan_with_ofp(FlightPlan{}, planned, OfpFields{}));
  // Left in place, these would make plan() attach an earlier flight's or aircraft's id to the new
  // route.
  selected_fleet.reset();
  pending_fleet_id.reset();
  pending_assignment_id.reset();
}

void FlightFormModel::apply_fleet_aircraft() {
  const FleetAircraft* f = selected_fleet_record();
  if (!f) return;
  aircraft = f->type + ' ' + f->registration;
  // Only a passenger load is compared with the seats: 200 passengers in a 180-seat aircraft become
  // 180. Fewer than one seat leaves the load alone, as does cargo, which is in kilograms.
  if (f->seats >= 1 && !cargo && load > f->seats) load = f->seats;
}

FlightPlan FlightFormModel::plan(const Assignment* picked) const {
  FlightPlan plan;
  plan.FlightNumber = trim(flight_number);
  plan.Departure = trim(from);
  plan.Arrival = trim(to);
  plan.Aircraft = trim(aircraft);
  plan.Cargo = cargo;
  plan.Pax = cargo ? 0 : load;
  plan.CargoKg = cargo ? load : 0;
  if (planned_minutes > 0) plan.PlannedMinutes = planned_minutes;
  if (picked) {
    plan.AssignmentId = picked->id;
    plan.FleetId = picked->fleet_id;
  } else {
    // Without a picked flight the assignment id is the one remembered by fill_from_plan, while the
    // fleet id comes from the current selection and not from pending_fleet_id.
    plan.AssignmentId = pending_assignment_id;
    if (const FleetAircraft* f = selected_fleet_record()) plan.FleetId = f->id;
  }
  return plan;
}

}  // namespace pelmora
