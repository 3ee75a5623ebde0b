// The fleet aircraft of the "Flight" form: loading them, the answer, and picking
// one; and the form's locks and plan, which depend on the flight picked above it.
#include <algorithm>

#include "core/text.hpp"
#include "ui/app/desktop_app.hpp"
#include "ui/app/site_jobs.hpp"

namespace pelmora {

bool DesktopApp::flight_locked() const {
  return flights.selected_record() != nullptr;
}

bool DesktopApp::aircraft_locked() const {
  return form.aircraft_locked(flight_locked());
}

FlightPlan DesktopApp::plan_from_form() const {
  return form.plan(flights.selected_record());
}

// The choice stays in selected_fleet and pending_fleet_id even while a picked flight fixes the
// aircraft; only the form's own fields are left alone.
void DesktopApp::apply_fleet_aircraft() {
  if (flight_locked()) return;
  form.apply_fleet_aircraft();
}

void DesktopApp::pick_fleet_aircraft(std::optional<std::size_t> index) {
  if (index && *index >= form.fleet.size()) return;
  // An index with no record behind it counts as no selection, so it can't pass for the current
  // pick.
  const std::optional<std::size_t> current =
      form.selected_fleet_record() ? form.selected_fleet : std::nullopt;
  if (index == current) return;
  form.selected_fleet = index;
  // The id outlives the list: start_fleet_load empties the rows, and on_fleet_loaded finds the
  // aircraft again by this id.
  form.pending_fleet_id = index ? std::optional<std::int32_t>(form.fleet[*index].id) : std::nullopt;
  apply_fleet_aircraft();
}

void DesktopApp::start_fleet_load() {
  // Must run before the clear, which destroys the records. With nothing selected, an id already
  // pending is kept.
  if (const FleetAircraft* f = form.selected_fleet_record()) form.pending_fleet_id = f->id;
  form.fleet.clear();
  form.selected_fleet.reset();
  const std::string at = trim(form.from);
  constexpr std::size_t shortest_code = 3;
  // A two-letter entry such as "KA" stops here, with the list already emptied and no request sent.
  if (at.size() < shortest_code) return;
  run_job<FleetLoaded>([at](DesktopSite& site) { return site.get_fleet(at); });
}

void DesktopApp::on_fleet_loaded(JobOutcome<FleetList> result) {
  if (!result) {
    push_log("Couldn't load the fleet: " + result.error());
    return;
  }
  form.fleet = std::move(result->aircraft);
  form.selected_fleet.reset();
  if (form.pending_fleet_id) {
    const auto it = std::ranges::find_if(
        form.fleet, [&](const FleetAircraft& f) { return f.id == *form.pending_fleet_id; });
    // With ids 3, 7, 9 and 7 pending, the selection becomes row 1; an id not in the list selects
    // nothing.
    if (it != form.fleet.end()) form.selected_fleet = static_cast<std::size_t>(it - form.fleet.begin());
  }
  apply_fleet_aircraft();
}

}  // namespace pelmora
