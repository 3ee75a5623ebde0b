// Starting a flight from the window, and what the running tracker's events do to it.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>
#include <thread>

#include "api/report_address.hpp"
#include "core/overloaded.hpp"
#include "core/printable.hpp"
#include "core/text.hpp"
#include "platform/local_time.hpp"
#include "platform/thread_name.hpp"
#include "sim/sim_table.hpp"
#include "ui/app/desktop_app.hpp"
#include "ui/app/flown_summary.hpp"
#include "ui/app/tracking_texts.hpp"
#include "worker/plan_check.hpp"

namespace pelmora {

void DesktopApp::start_tracking() {
  // A second tracker would take over the commands and leave the first unreachable.
  if (tracking.active) return;
  if (const Assignment* picked = flights.selected_record(); picked && !picked->here) {
    dialog = dialog::ConfirmTravel{picked->dep, picked->registration, picked->fare};
    return;
  }
  const FlightPlan plan = plan_from_form();
  // A free flight from elsewhere is a trip the site knows nothing of: travel first,
  // as for a picked flight.
  if (const std::string at = pilot_airport();
      !flights.selected_record() && !at.empty() && !plan.Departure.empty() && plan.Departure != at) {
    dialog = dialog::ConfirmTravel{.dep = plan.Departure, .registration = {}, .fare = 0.0, .here = at};
    return;
  }
  if (auto problem = check_plan(plan)) {
    dialog = dialog::Notice{"Pelmora", *problem};
    return;
  }
  if (!simulator_found()) return;
  save_settings();
  auto site = services_.connect_flight(account.site_address, account.api_key);
  if (!site) {
    push_log("Couldn't start: " + site.error().message);
    dialog = dialog::Notice{std::string(couldnt_start_title), site.error().message};
    return;
  }
  clear_last_flight();
  if (!plan.FleetId && !form.fleet.empty()) push_log(start_tip_text);
  JournalTarget target = journal_target();
  target.ofp = ofp_for(plan);
  tracking.ofp = target.ofp;

  commands = Tracker::start(plan, std::move(*site), mendable_link(), next_tracker_sink(),
                            services_.tracker_timings, std::move(target), open_own_lines());
  tracking.active = true;
  tracking.can_file = true;
  start_route_lookup(plan);
}

OwnLines DesktopApp::open_own_lines() {
  auto [tx, rx] = make_channel<std::string>();
  own_lines_ = std::move(tx);
  return std::move(rx);
}

std::unique_ptr<SimLink> DesktopApp::mendable_link() {
  auto link = std::make_unique<RestartableLink>(services_.make_link(settings));
  link_switch_ = link->control();
  return link;
}

// The airports for the distances flown and to go. The tracker looks the departure
// up for its own check; this is the window's, and a failure only leaves "–".
void DesktopApp::start_route_lookup(const FlightPlan& plan) {
  auto site = services_.connect_flight(account.site_address, account.api_key);
  if (!site) return;
  const auto find = [](SiteApi& api, const std::string& icao) -> std::optional<AirportInfo> {
    auto found = api.get_airport(icao);
    return found ? *found : std::nullopt;
  };
  try {
    std::thread([site = std::move(*site), dep = plan.Departure, arr = plan.Arrival, tx = messages_tx,
                 toolkit = toolkit, number = tracker_number_, find] {
      set_current_thread_name("site job");
      tx.send(RouteFound{number, TrackedRoute{find(*site, dep), find(*site, arr)}});
      toolkit->request_repaint();
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the distances stay unknown; the flight goes on.
  }
}

void DesktopApp::on_route_found(const RouteFound& found) {
  if (found.tracker == tracker_number_) tracking.route = found.route;
}

EventSink DesktopApp::next_tracker_sink() {
  notices_.flight_started();
  rules_ = {};
  burn_.clear();
  const std::uint64_t number = ++tracker_number_;
  return [tx = messages_tx, toolkit = toolkit, number](TrackerEvent event) {
    tx.send(TrackerUpdate{number, std::move(event)});
    toolkit->request_repaint();
  };
}

std::shared_ptr<Journal> DesktopApp::journal() {
  if (!journal_tried_ && services_.open_journal) {
    journal_tried_ = true;
    auto opened = services_.open_journal();
    if (!opened) {
      push_log(opened.error().message + " Flights are tracked without it.");
    } else {
      if (opened->notice) push_log(*opened->notice);
      journal_ = std::move(opened->journal);
    }
  }
  return journal_;
}

JournalTarget DesktopApp::journal_target() {
  return JournalTarget{
      .journal = journal(), .site = account.site_address, .pilot_id = account.pilot_id.value_or(0)};
}

std::optional<std::string> DesktopApp::xplane_missing() const {
  // The automatic choice also looks for MSFS, and its link stays open while it
  // does, so the flight can still be filed or cancelled; an X-Plane PC that can't
  // be found is then only its status text.
  const SimChoice choice = simulator.sim_choice;
  if (choice == SimChoice::Auto || !sim_uses(choice, LinkSetting::XPlaneHost)) return std::nullopt;
  return services_.find_xplane(simulator.xplane_host, simulator.xplane_port);
}

bool DesktopApp::simulator_found() {
  const auto problem = xplane_missing();
  if (!problem) return true;
  push_log("Couldn't start: " + *problem);
  dialog = dialog::Notice{std::string(couldnt_start_title), *problem};
  return false;
}

void DesktopApp::clear_last_flight() {
  tracking.report_url.reset();
  tracking.result.reset();
  tracking.route = {};
  tracking.evidence = {};
  tracking.landing.reset();
  tracking.profile.clear();
  tracking.map_track.clear();
  tracking.headline = "–";
  tracking.phase.reset();
  tracking.waits = {};
  tracking.flown_summary.clear();
  tracking.ofp.reset();
  tracking.tally.clear();
  tracking.flown = {};
  tracking.plan_rows.clear();
}

void DesktopApp::stop_tracking() {
  commands.reset();
  own_lines_.reset();
  if (link_switch_) link_switch_->let_go();
  link_switch_.reset();
  tracking.waits = {};
  tracking.active = false;
  tracking.can_file = false;
  // What the link said and the figures belong to the flight that just ended.
  tracking.sim_status = not_connected_text;
  tracking.figures.clear();
  tracking.trip_figures.clear();
  tracking.rule_warnings.clear();
  tracking.trip_line.clear();
  tracking.phase.reset();
}

void DesktopApp::file_report_now() {
  if (!tracking.active || !tracking.can_file) return;
  // Parked and arrived: filing is what comes next anyway, nothing to confirm.
  if (tracking.phase != Phase::Arrived) {
    dialog = dialog::ConfirmFileEarly{};
    return;
  }
  send_file_report();
}

void DesktopApp::show_notice(std::optional<DesktopNotice> notice) {
  if (notice && preferences.notifications && services_.notify) services_.notify(std::move(*notice));
}

void DesktopApp::show_rules_and_trip(const FlightProgress& progress) {
  RuleWatch next = watch_rules(rules_, progress);
  // Each stretch of counting is kept in the log, as the console prints it; a pilot
  // flying full-screen learns of it outside the window, one looking at the window
  // sees it in the "Now" box.
  const bool in_front = toolkit->in_front();
  for (const RuleWarning& warning : started_warnings(rules_, next)) {
    push_log(warning.text);
    if (!in_front) show_notice(DesktopNotice{"Counting against your flight", warning.text});
  }
  rules_ = std::move(next);
  tracking.rule_warnings.clear();
  for (const RuleWarning& warning : rules_.active) tracking.rule_warnings.push_back(warning.text);

  burn_.add(progress.sample.t, progress.sample.fuel_kg);
  const auto trip = trip_figures(progress, tracking.route, burn_.kg_per_hour());
  tracking.trip_line = trip ? trip_line_text(*trip, local_time_hm) : std::string();
  if (trip && trip->fuel_at_arrival_kg && tracking.ofp) {
    if (const std::string note = landing_fuel_note(*tracking.ofp, *trip->fuel_at_arrival_kg); !note.empty())
      tracking.trip_line += " · " + note;
  }
}

void DesktopApp::tally_flown(const FlightProgress& p) {
  if (!tracking.ofp) return;
  const FlightSample& s = p.sample;
  tracking.tally.add(s.lat, s.lon, s.alt_ft);
  FlownFigures flown;
  if (p.block_off && std::isfinite(s.t - *p.block_off))
    flown.block_minutes = std::max(0.0, s.t - *p.block_off) / 60.0;
  if (p.fuel_at_block_off && std::isfinite(*p.fuel_at_block_off - s.fuel_kg)) {
    // fuel taken on in flight is no fuel burned
    flown.burn_kg = std::max(0.0, *p.fuel_at_block_off - s.fuel_kg);
    flown.landing_fuel_kg = s.fuel_kg;
  }
  if (!tracking.tally.empty()) {
    flown.distance_nm = tracking.tally.distance_nm();
    flown.cruise_ft = tracking.tally.highest_ft();
  }
  tracking.flown = flown;
}

void DesktopApp::send_file_report() {
  tracking.can_file = false;
  send_command(TrackerCommand::FileReport);
}

void DesktopApp::on_tracker_update(TrackerUpdate update) {
  on_tracker_event(std::move(update.event), update.tracker == tracker_number_);
}

void DesktopApp::on_tracker_event(TrackerEvent event, bool current_tracker) {
  namespace ev = tracker_event;
  std::visit(Overloaded{
                 [this](ev::Log& e) { show_tracker_line(e.text); },
                 [this](ev::SimStatus& e) {
                   show_tracker_line(e.text);
                   FlightWaits& waits = tracking.waits;
                   if (e.problem && !waits.sampled) waits.link_problem = printable(e.text);
                   // What failed stays in view over the words of the links that still look.
                   tracking.sim_status = waits.link_problem.value_or(printable(e.text));
                 },
                 [this](ev::AircraftTitle& e) {
                   if (trim(form.aircraft).empty()) form.aircraft = printable(e.text);
                 },
                 [this](ev::Progress& e) {
                   if (!tracking.waits.sampled && link_switch_) link_switch_->let_go();
                   tracking.waits.sampled = true;
                   tracking.waits.link_problem.reset();
                   tracking.waits.last_heard_t.reset();
                   tracking.waits.lost_sim.reset();
                   tracking.waits.came_back = e.progress.discontinuity;
                   tracking.waits.sample_t = e.progress.sample.t;
                   last_progress_ = e.progress;
                   tracking.flown_summary = flown_summary_text(e.progress);
                   tracking.phase = e.progress.phase;
                   tracking.headline = phase_headline(e.progress.phase);
                   tracking.figures = figures_text(e.progress);
                   tracking.trip_figures = trip_figures_text(e.progress, tracking.route);
                   tracking.landing = e.progress.landing;
                   tracking.profile.add(e.progress);
                   tracking.map_track.add(e.progress);
                   tally_flown(e.progress);
                   show_notice(notices_.on_progress(e.progress, FlightNotices::Clock::now()));
                   show_rules_and_trip(e.progress);
                 },
                 [this](ev::DepartureWarning& e) {
                   dialog = dialog::Notice{"Wrong airport?", e.text};
                 },
                 [](ev::Started&) {},
                 [this](ev::StartFailed& e) {
                   push_log("Couldn't start: " + e.error.message);
                   dialog = dialog::Notice{std::string(couldnt_start_title), e.error.message};
                   stop_tracking();
                 },
                 [this](ev::Filed& e) {
                   show_notice(notices_.on_filed(e.result, FlightNotices::Clock::now()));
                   if (!e.result) {
                     // The tracker has logged the failure; the pilot may file again.
                     tracking.can_file = true;
                     tracking.waits.filing_refusal = printable(e.result.error().message);
                     return;
                   }
                   stop_tracking();
                   show_filed_times(e);
                   tracking.headline = filed_result_text(*e.result);
                   tracking.result = *e.result;
                   tracking.report_url = e.result->report_url;
                   if (tracking.ofp) tracking.plan_rows = plan_rows(*tracking.ofp, tracking.flown);
                   start_next_leg(trim(form.to));
                   start_assignments_load();
                   start_pilot_refresh();
                   if (logbook.open) reload_logbook();
                   toolkit->request_focus();
                 },
                 [this](ev::FilingWait& e) {
                   if (tracking.waits.sample_t)
                     tracking.waits.filing_retry_t = *tracking.waits.sample_t + e.wait_s;
                 },
                 [this](ev::JournalProblem& e) { show_tracker_line(e.text); },
                 [this](ev::Touchdowns& e) { tracking.evidence = std::move(e.evidence); },
                 [this](ev::SimSilence& e) {
                   tracking.waits.last_heard_t = e.last_sample_t;
                   if (!e.lost) return;
                   tracking.waits.lost_sim = printable(e.sim_name);
                   push_log(sim_lost_text(*tracking.waits.lost_sim, e.last_sample_t));
                 },
                 [this](ev::FlightLost& e) {
                   show_tracker_line(e.text);
                   stop_tracking();
                   tracking.headline = "–";
                 },
                 [this](ev::SiteAnswer& e) {
                   if (e.accepted) {
                     tracking.waits.site_down_since.reset();
                   } else if (!tracking.waits.site_down_since) {
                     tracking.waits.site_down_since = hours_minutes(wall_now());
                   }
                   show_notice(notices_.on_site_answer(e.accepted, FlightNotices::Clock::now()));
                 },
                 [this](ev::Cancelled&) {
                   stop_tracking();
                   tracking.headline = "–";
                 },
                 [this, current_tracker](ev::Ended&) {
                   // Filed, Cancelled and StartFailed have settled the state already.
                   // Without one of them the link went away, and buttons that
                   // steer a finished tracker would reach no one.
                   if (!current_tracker || !tracking.active) return;
                   stop_tracking();
                   tracking.headline = "–";
                   push_log(tracker_stopped_text);
                 },
             },
             event);
}

// The card and the profile show the block times the report carried.
void DesktopApp::show_filed_times(const tracker_event::Filed& filed) {
  if (filed.block_on) tracking.profile.mark_block_on(*filed.block_on);
  if (!last_progress_) return;
  FlightProgress as_filed = *last_progress_;
  if (filed.block_off) as_filed.block_off = filed.block_off;
  if (filed.block_on) as_filed.block_on = filed.block_on;
  tracking.flown_summary = flown_summary_text(as_filed);
}

bool DesktopApp::simulator_editable() const {
  return !tracking.active || (link_switch_ && !tracking.waits.sampled);
}

void DesktopApp::restart_link() {
  if (!tracking.active || !link_switch_ || tracking.waits.sampled) return;
  save_settings();
  // A link to a PC that can't be found ends at once, and the flight with it: the
  // one still looking stays until the pilot gives an address that can be.
  if (const auto problem = xplane_missing()) {
    push_log(*problem);
    tracking.waits.link_problem = printable(*problem);
    tracking.sim_status = *tracking.waits.link_problem;
    return;
  }
  if (!link_switch_->replace(services_.make_link(settings))) return;
  tracking.waits.link_problem.reset();
  tracking.sim_status = not_connected_text;
  push_log("Connecting to the simulator again with the new settings.");
}

std::string DesktopApp::pilot_airport() const {
  return account.airport.empty() ? flights.location : account.airport;
}

// The pilot is where the flight ended: the next one leaves from there, and the
// flight flown is no longer offered.
void DesktopApp::start_next_leg(const std::string& arrival) {
  if (arrival.empty()) return;
  flights.selected.reset();
  form.pending_assignment_id.reset();
  // The OFP was this flight's.
  form.ofp.reset();
  form.ofp_line.clear();
  // The number was the flight's own; the next leg gets one of its own or none.
  form.flight_number.clear();
  form.from = arrival;
  form.to.clear();
  account.airport = arrival;
  start_fleet_load();
}

std::string DesktopApp::report_link() const {
  return report_address(account.site_address, tracking.report_url.value_or(""));
}

void DesktopApp::open_report() {
  const std::string url = report_link();
  services_.open_url(url, [url, tx = messages_tx, toolkit = toolkit](bool opened) {
    if (opened) return;
    tx.send(ReportNotOpened{url});
    toolkit->request_repaint();
  });
}

void DesktopApp::on_report_not_opened(const ReportNotOpened& failure) {
  push_log("Couldn't open a browser. The report is at " + failure.url);
  dialog = dialog::ReportAddress{failure.url};
}

}  // namespace pelmora
