// Flights of the journal that were neither filed nor cancelled: offered once the
// pilot has signed in, then resumed, filed, left for later or cancelled on the site.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>
#include <thread>

#include "core/printable.hpp"
#include "core/text.hpp"
#include "journal/flight_claim.hpp"
#include "platform/thread_name.hpp"
#include "ui/app/desktop_app.hpp"
#include "ui/app/site_jobs.hpp"
#include "ui/app/tracking_texts.hpp"
#include "worker/resume_state.hpp"

namespace pelmora {

namespace {

dialog::UnfinishedFlight offer_of(const JournaledFlight& flight) {
  return dialog::UnfinishedFlight{
      .local_id = flight.local_id,
      .flight_id = flight.state.flight_id.value_or(0),
      .dep = flight.state.plan.Departure,
      .arr = flight.state.plan.Arrival,
      .points = flight.points.size(),
      .arrived = status_of(flight.state) == FlightStatus::Arrived,
  };
}

std::string flight_name(std::int32_t flight_id) {
  return "flight #" + std::to_string(flight_id);
}

}  // namespace

void DesktopApp::offer_unfinished_flight(bool again) {
  if (!account.pilot_id || tracking.active) return;
  const std::string looked_for = trim(account.site_address) + "\n" + std::to_string(*account.pilot_id);
  if (!again && unfinished_looked_for_ == looked_for) return;
  // Another dialog is the pilot's to answer first; the flight is offered after the
  // next sign-in instead.
  if (dialog) return;
  unfinished_looked_for_ = looked_for;
  auto journal_now = journal();
  if (!journal_now) return;
  auto found = journal_now->newest_unfinished(account.site_address, *account.pilot_id);
  if (!found) {
    push_log(found.error().message);
    return;
  }
  for (const auto& skipped : found->skipped) push_log(skipped.message);
  if (!found->flight) return;
  // A flight another Pelmora tracks is not ours to offer.
  auto claim = claim_flight(*journal_now, found->flight->local_id);
  if (!claim) {
    push_log(flight_in_use_text(found->flight->state.flight_id.value_or(0), claim.error()));
    return;
  }
  (*claim)->release_and_remove();
  dialog = offer_of(*found->flight);
}

void DesktopApp::choose_for_unfinished(const dialog::UnfinishedFlight& offer, UnfinishedChoice choice) {
  switch (choice) {
    case UnfinishedChoice::Resume: resume_journaled(offer, false); return;
    case UnfinishedChoice::FileNow: resume_journaled(offer, true); return;
    case UnfinishedChoice::Later:
      push_log("The unfinished " + flight_name(offer.flight_id) + " is offered again at the next start.");
      return;
    case UnfinishedChoice::Cancel: dialog = dialog::ConfirmCancel{.journaled = offer}; return;
  }
}

void DesktopApp::resume_journaled(const dialog::UnfinishedFlight& offer, bool file_now) {
  if (tracking.active) return;
  // Filing needs no simulator; carrying the flight on does.
  if (!file_now && !simulator_found()) return;
  auto journal_now = journal();
  FlightClaim claim;
  if (journal_now) {
    auto claimed = claim_flight(*journal_now, offer.local_id);
    if (!claimed) {
      const std::string text = flight_in_use_text(offer.flight_id, claimed.error());
      push_log("Couldn't resume: " + text);
      dialog = dialog::Notice{std::string(couldnt_resume_title), text};
      return;
    }
    claim = std::move(*claimed);
  }
  auto flight = journal_now ? journal_now->load_flight(offer.local_id)
                            : JournalResult<JournaledFlight>(
                                  std::unexpected(JournalError{"The flight journal couldn't be opened."}));
  if (!flight) {
    push_log("Couldn't resume: " + flight.error().message);
    dialog = dialog::Notice{std::string(couldnt_resume_title), flight.error().message};
    return;
  }
  save_settings();
  auto site = services_.connect_flight(account.site_address, account.api_key);
  if (!site) {
    push_log("Couldn't resume: " + site.error().message);
    dialog = dialog::Notice{std::string(couldnt_resume_title), site.error().message};
    return;
  }
  clear_last_flight();
  const dialog::UnfinishedFlight now = offer_of(*flight);
  const FlightPlan plan = flight->state.plan;
  std::vector<Position> track;
  for (const JournaledPoint& point : flight->points) track.push_back(point.position);
  FlightProfile earlier = profile_of_track(track,
                                           ProfileMarks{.block_off = flight->state.block_off,
                                                        .takeoff = std::nullopt,
                                                        .touchdown = std::nullopt,
                                                        .block_on = flight->state.block_on},
                                           flight->downtimes);
  const std::optional<double> down_since = journaled_track(*flight).last_sample_t;
  // What the log said before Pelmora stopped, with the times it was said.
  for (const JournaledLogLine& line : flight->log) {
    append_earlier_log_text(tracking.log, tracking.log_repeat, static_cast<std::time_t>(std::floor(line.t)),
                            printable(line.text), static_cast<std::size_t>(std::max(line.repeats, 1)));
  }
  OwnLines own_lines = open_own_lines();
  push_log("Resuming flight #" + std::to_string(now.flight_id) + ": " + now.dep + " to " + now.arr + ", " +
           std::to_string(now.points) + (now.points == 1 ? " track point" : " track points") + " kept.");
  JournalTarget target = journal_target();
  target.claim = std::move(claim);
  tracking.ofp = flight->ofp;
  if (tracking.ofp) tracking.tally = tally_of(track);
  commands = Tracker::resume(std::move(*flight), std::move(*site), mendable_link(), next_tracker_sink(),
                             services_.tracker_timings, std::move(target), std::move(own_lines));
  tracking.active = true;
  tracking.can_file = true;
  if (!file_now && !now.arrived) start_route_lookup(plan);
  tracking.profile.start_from(std::move(earlier), down_since);
  tracking.map_track.start_from(map_track_of(track, std::nullopt));
  if (now.arrived) {
    // The tracker files an arrived flight's report by itself, at once.
    tracking.can_file = false;
  } else if (file_now) {
    send_file_report();
  }
}

void DesktopApp::start_journaled_cancel(const dialog::UnfinishedFlight& offer) {
  auto site = services_.connect_flight(account.site_address, account.api_key);
  if (!site) {
    on_journaled_flight_cancelled({offer.local_id, offer.flight_id, std::move(site.error())});
    return;
  }
  push_log("Cancelling " + flight_name(offer.flight_id) + "...");
  try {
    std::thread([site = std::move(*site), tx = messages_tx, toolkit = toolkit, offer] {
      set_current_thread_name("site job");
      auto cancelled = site->cancel_flight(offer.flight_id);
      JournaledFlightCancelled answer{offer.local_id, offer.flight_id, std::nullopt};
      if (!cancelled) answer.error = std::move(cancelled.error());
      tx.send(std::move(answer));
      toolkit->request_repaint();
    }).detach();
  } catch (const std::system_error&) {
    on_journaled_flight_cancelled({offer.local_id, offer.flight_id, SiteError{job_thread_failed_text, 0}});
  }
}

void DesktopApp::on_journaled_flight_cancelled(const JournaledFlightCancelled& answer) {
  // A site that doesn't know the flight has nothing left to cancel: kept, it would
  // be offered at every start with no way out.
  const bool gone = answer.error && answer.error->not_found();
  if (answer.error && !gone) {
    push_log("Cancel failed: " + answer.error->message);
    dialog = dialog::Notice{"Couldn't cancel the flight", answer.error->message};
    return;
  }
  if (auto journal_now = journal()) {
    if (auto closed = journal_now->mark_cancelled(answer.local_id); !closed) push_log(closed.error().message);
  }
  if (gone) {
    push_log("The website doesn't know " + flight_name(answer.flight_id) + " (" + answer.error->message +
             "); it is no longer offered.");
  } else {
    push_log("Flight #" + std::to_string(answer.flight_id) + " cancelled.");
  }
  offer_unfinished_flight(true);
}

}  // namespace pelmora
