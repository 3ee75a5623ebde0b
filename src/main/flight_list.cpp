// Today's flights: loading them, the answer, and picking one.
#include <algorithm>

#include "main/desktop_app.hpp"
#include "main/flight_picker.hpp"
#include "main/site_jobs.hpp"

namespace pelmora {

void DesktopApp::start_assignments_load() {
  assignments_busy = true;
  run_job<AssignmentsLoaded>([](DesktopSite& site) { return site.get_assignments(); });
}

void DesktopApp::on_assignments_loaded(JobOutcome<AssignmentList> result) {
  assignments_busy = false;
  if (!result) {
    flights_status = failed_flights_status(result.error());
    return;
  }
  const Assignment* selected = selected_assignment_record();
  const bool reselecting = selected != nullptr;
  const std::optional<std::int32_t> wanted =
      reselecting ? std::optional(selected->id) : pending_assignment_id;
  pending_assignment_id.reset();

  std::vector<Assignment> open;
  for (auto& a : result->assignments) {
    if (a.status == "open") open.push_back(a);
  }
  assignments = std::move(open);
  selected_assignment.reset();
  if (wanted) {
    const auto it = std::ranges::find_if(assignments, [&](const Assignment& a) { return a.id == *wanted; });
    if (it != assignments.end()) selected_assignment = static_cast<std::size_t>(it - assignments.begin());
  }
  if (selected_assignment && !reselecting) {
    apply_assignment();
    scroll_to_selection = true;
  }

  const auto here = static_cast<std::size_t>(std::ranges::count_if(assignments, &Assignment::here));
  flights_status = loaded_flights_status(*result, assignments.size(), here);
  location = result->location.value_or("");
  if (!selected_assignment) start_fleet_load();
}

void DesktopApp::pick_assignment(std::optional<std::size_t> index) {
  if (index && *index >= assignments.size()) return;
  const std::optional<std::size_t> current =
      selected_assignment_record() ? selected_assignment : std::nullopt;
  if (index == current) return;
  selected_assignment = index;
  apply_assignment();
}

}  // namespace pelmora
