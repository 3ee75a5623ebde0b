// The pilot check and the ticket purchase: their job starters and their answers.
#include <algorithm>

#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "core/text.hpp"
#include "ui/app/desktop_app.hpp"
#include "ui/app/pilot_line.hpp"
#include "ui/app/site_jobs.hpp"

namespace pelmora {

std::string pilot_line_text(const PilotInfo& pilot) {
  std::string line = pilot.display_name + " · " + pilot.airline.value_or("") + " · " +
                     format_thousands(pilot.balance_cr) + " Cr";
  if (pilot.current_icao) line += " · at " + *pilot.current_icao;
  return printable(line);
}

void DesktopApp::start_pilot_check() {
  account.pilot_busy = true;
  run_job<PilotLoaded>([](DesktopSite& site) { return site.get_pilot(); });
}

void DesktopApp::start_pilot_refresh() {
  account.pilot_busy = true;
  run_job<PilotRefreshed>([](DesktopSite& site) { return site.get_pilot(); });
}

// What the last site said must not pass for this address's: its pilot, its flights
// and the fleet there go until this one answers.
void DesktopApp::forget_site() {
  account.pilot_id.reset();
  account.airport.clear();
  if (flights.assignments.empty()) return;
  const bool only_here = flights.only_here;
  flights = TodaysFlights{};
  flights.only_here = only_here;
  form.fleet.clear();
  form.selected_fleet.reset();
}

bool DesktopApp::show_pilot(const JobOutcome<PilotInfo>& result) {
  account.pilot_busy = false;
  if (!result) {
    account.pilot_line = printable(result.error());
    account.pilot_line_colour = pilot_failed_colour;
    return false;
  }
  account.pilot_line = pilot_line_text(*result);
  account.pilot_line_colour = pilot_ok_colour;
  account.pilot_id = result->id;
  account.airport = result->current_icao.value_or("");
  return true;
}

void DesktopApp::on_pilot_refreshed(JobOutcome<PilotInfo> result) {
  show_pilot(result);
}

void DesktopApp::on_pilot_loaded(JobOutcome<PilotInfo> result) {
  if (!show_pilot(result)) {
    // A flight under way keeps what it was started from.
    if (!tracking.active) forget_site();
    return;
  }
  if (trim(form.from).empty() && result->current_icao) form.from = *result->current_icao;
  save_settings();
  start_assignments_load();
  // The journal keeps flights per site and pilot, so this is the first moment to
  // look for one left unfinished.
  offer_unfinished_flight();
}

void DesktopApp::start_travel(const std::string& icao) {
  run_job<TravelDone>([icao](DesktopSite& site) { return site.travel(icao); });
}

void DesktopApp::on_travel_done(JobOutcome<TravelResult> result) {
  tracking.travel_busy = false;
  if (!result) {
    push_log("Couldn't buy the ticket: " + result.error());
    dialog = dialog::Notice{"Couldn't travel", result.error()};
    return;
  }
  if (result->fare > 0.0) {
    push_log("You're now at " + result->location + ". The ticket cost " + format_thousands(result->fare) +
             " Cr; balance " + format_thousands(result->balance_cr) + " Cr.");
  } else {
    push_log("You're now at " + result->location + ". The ticket was free.");
  }
  account.airport = result->location;
  for (auto& a : flights.assignments) {
    const bool here_now = a.dep == result->location;
    if (here_now && !a.here) a.fare = 0.0;
    a.here = here_now;
  }
  // With the picked flight here now, this starts it without asking again; a
  // location in another letter case leaves it away, and the question comes back.
  start_tracking();
  start_pilot_check();
}

}  // namespace pelmora
