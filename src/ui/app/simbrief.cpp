// "Load from SimBrief": the pilot's latest OFP asked for on a job thread, and what it
// fills. Today's flight it is for is picked, so the bonus applies; otherwise the
// whole form comes from the OFP. A failure leaves the form as it was.
#include <system_error>
#include <thread>

#include "api/ofp_plan.hpp"
#include "core/text.hpp"
#include "platform/thread_name.hpp"
#include "ui/app/desktop_app.hpp"
#include "ui/app/site_jobs.hpp"
#include "ui/model/flight_form.hpp"

namespace pelmora {

void DesktopApp::load_from_simbrief() {
  if (form.ofp_busy || tracking.active || !services_.fetch_ofp) return;
  form.ofp_busy = true;
  // The user typed is kept for the next start whatever SimBrief answers.
  save_settings();
  try {
    std::thread([fetch = services_.fetch_ofp, fetcher = settings.SimBriefUrl, user = trim(form.simbrief_user),
                 tx = messages_tx, toolkit = toolkit] {
      set_current_thread_name("simbrief");
      auto ofp = fetch(fetcher, user);
      tx.send(OfpLoaded{ofp ? JobOutcome<Ofp>(std::move(*ofp)) : std::unexpected(std::move(ofp.error()))});
      toolkit->request_repaint();
    }).detach();
  } catch (const std::system_error&) {
    on_ofp_loaded(std::unexpected(std::string(job_thread_failed_text)));
  }
}

void DesktopApp::on_ofp_loaded(JobOutcome<Ofp> result) {
  form.ofp_busy = false;
  if (!result) {
    form.ofp_line = result.error();
    push_log(result.error());
    return;
  }
  const Ofp& ofp = *result;
  OfpFields taken;
  const auto match =
      tracking.active ? std::nullopt : matching_assignment(flights.assignments, flight_key_of(ofp));
  if (match) {
    flights.selected = *match;
    flights.scroll_to_selection = true;
    apply_assignment();
    form.flight_number = ofp_flight_number(ofp);
    form.planned_minutes = clamp_to_range(ofp_planned_minutes(ofp).value_or(0), max_planned_minutes);
    // The route, the aircraft and the load are today's flight's.
    taken = OfpFields{.departure = false, .arrival = false, .aircraft = false, .load = false};
  } else {
    flights.selected.reset();
    form.apply_ofp(ofp);
    if (account.pilot_id) start_fleet_load();
  }
  form.ofp = std::move(*result);
  form.ofp_line = ofp_taken_line(*form.ofp, plan_from_form(), taken);
  push_log(form.ofp_line);
  if (match) push_log(matched_flight_line(flights.assignments[*match]));
}

std::optional<Ofp> DesktopApp::ofp_for(const FlightPlan& plan) {
  if (!form.ofp) return std::nullopt;
  if (ofp_plans_route(*form.ofp, plan)) return form.ofp;
  push_log("The SimBrief OFP is for " + form.ofp->origin.icao + " to " + form.ofp->destination.icao +
           ", not this flight: it is flown without it.");
  return std::nullopt;
}

}  // namespace pelmora
