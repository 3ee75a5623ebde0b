// Today's flights: loading them, the answer, and picking one.
#include <algorithm>

#include "ui/app/desktop_app.hpp"
#include "ui/app/site_jobs.hpp"
#include "ui/model/flight_picker.hpp"

namespace pelmora {

void DesktopApp::start_assignments_load() {
  flights.busy = true;
  run_job<AssignmentsLoaded>([](DesktopSite& site) { return site.get_assignments(); });
}

void DesktopApp::on_assignments_loaded(JobOutcome<AssignmentList> result) {
  flights.busy = false;
  // A failed load returns before anything is replaced, so the list, the selection and
  // pending_assignment_id survive for the next try.
  if (!result) {
    flights.status = failed_flights_status(result.error());
    return;
  }
  const Assignment* selected = flights.selected_record();
  const bool reselecting = selected != nullptr;
  // The id is copied out now because replacing the list below invalidates the pointer. A flight
  // selected on screen wins over the pending id, which is used up by the first successful load
  // either way.
  const std::optional<std::int32_t> wanted =
      reselecting ? std::optional(selected->id) : form.pending_assignment_id;
  form.pending_assignment_id.reset();

  std::vector<Assignment> open;
  for (auto& a : result->assignments) {
    // Copied rather than moved, since loaded_flights_status still reads the whole result further
    // down.
    if (a.status == "open") open.push_back(a);
  }
  std::vector<Assignment>& list = flights.assignments;
  list = std::move(open);
  flights.selected.reset();
  if (wanted) {
    const auto it = std::ranges::find_if(list, [&](const Assignment& a) { return a.id == *wanted; });
    if (it != list.end()) flights.selected = static_cast<std::size_t>(it - list.begin());
  }
  // Only a flight restored from the pending id is applied; one that was selected before the reload
  // doesn't rewrite the form.
  if (flights.selected && !reselecting) {
    apply_assignment();
    flights.scroll_to_selection = true;
  }

  const auto here = static_cast<std::size_t>(std::ranges::count_if(list, &Assignment::here));
  flights.status = loaded_flights_status(*result, list.size(), here);
  flights.location = result->location.value_or("");
  // A selected flight fixes the aircraft, so the fleet is needed only without one, including when
  // the flight selected before is gone.
  if (!flights.selected) start_fleet_load();
}

void DesktopApp::pick_assignment(std::optional<std::size_t> index) {
  if (index && *index >= flights.assignments.size()) return;
  const std::optional<std::size_t> current = flights.selected_record() ? flights.selected : std::nullopt;
  if (index == current) return;
  flights.selected = index;
  apply_assignment();
}

void DesktopApp::apply_assignment() {
  if (const Assignment* picked = flights.selected_record()) form.apply_assignment(*picked);
}

}  // namespace pelmora
