// pelmora-cli: tracks one flight described on the command line.
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ofp_plan.hpp"
#include "api/report_address.hpp"
#include "api/simbrief_client.hpp"
#include "api/site_address.hpp"
#include "api/site_client.hpp"
#include "cli_options.hpp"
#include "core/numbers.hpp"
#include "core/printable.hpp"
#include "journal/flight_claim.hpp"
#include "journal/track_export.hpp"
#include "journal/user_journal.hpp"
#include "pelmora_version.hpp"
#include "platform/console_interrupt.hpp"
#include "platform/console_text.hpp"
#include "platform/file_privacy.hpp"
#include "platform/file_size_signal.hpp"
#include "platform/local_time.hpp"
#include "platform/state_folder.hpp"
#include "sim/auto/link_factory.hpp"
#include "sim/bridge/bridge_pairing.hpp"
#include "worker/plan_check.hpp"
#include "worker/rule_warnings.hpp"
#include "worker/tracker.hpp"

namespace {

using namespace pelmora;
namespace ev = tracker_event;

std::mutex output_mutex;

// The interrupt thread prints too, so whole lines go out under one lock. Lines carry
// texts of the site and the simulator, whose control characters would otherwise
// reach the terminal; our own texts have none.
void print_line(std::ostream& stream, const std::string& line) {
  const std::string safe = printable(line);
  std::lock_guard lock(output_mutex);
  stream << safe << '\n' << std::flush;
}
void out(const std::string& line) {
  print_line(std::cout, line);
}
void err(const std::string& line) {
  print_line(std::cerr, line);
}

// One line at a time: a line break inside a line would be shown as unprintable.
void print_lines(void (*print)(const std::string&), std::string_view text) {
  for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    print(std::string(text.substr(0, end)));
    text.remove_prefix(end + 1);
  }
  print(std::string(text));
}

void print_filed(const FinishResult& r, const std::string& site) {
  out(std::string(r.approved ? "Approved" : "Not approved") + ": score " + std::to_string(r.score) +
      ", earned " + format_thousands(r.revenue_cr) + " Cr, " + format_thousands(r.distance_nm) + " nm.");
  out("Report: " + report_address(site, r.report_url));
}

// A line when a rule figure starts counting, once per stretch, so the pilot can
// still act. The session already says "Stall warning." at each one.
void print_rule_warnings(RuleWatch& rules, const FlightProgress& progress) {
  RuleWatch next = watch_rules(rules, progress);
  for (const RuleWarning& warning : started_warnings(rules, next)) {
    if (warning.kind != RuleWarningKind::Stall) out("[" + local_time_hms() + "] " + warning.text);
  }
  rules = std::move(next);
}

// Once, when the aircraft came back where the flight didn't take it: the session has
// said what happened, this says what the pilot can do from the console.
void print_came_back_advice(bool& told, const FlightProgress& progress) {
  if (told || !progress.discontinuity) return;
  told = true;
  out("[" + local_time_hms() + "] " +
      (progress.discontinuity->no_landing
           ? "It won't be filed by itself: press Ctrl+C to file it as it stands, without a landing and "
             "counted as slew."
           : "It won't be filed by itself: press Ctrl+C to file it as it stands, counted as slew."));
}

// Prints events until Ended; the exit status is 0 only after a successful filing.
int follow(Receiver<TrackerEvent>& events, const std::string& site) {
  int status = 1;
  RuleWatch rules;
  bool came_back_told = false;
  while (auto event = events.recv()) {
    if (auto* log = std::get_if<ev::Log>(&*event)) {
      out("[" + local_time_hms() + "] " + log->text);
    } else if (auto* progress = std::get_if<ev::Progress>(&*event)) {
      print_rule_warnings(rules, progress->progress);
      print_came_back_advice(came_back_told, progress->progress);
    } else if (auto* silence = std::get_if<ev::SimSilence>(&*event)) {
      if (silence->lost) {
        out("[" + local_time_hms() + "] No data from " + silence->sim_name + " since " +
            local_time_hms(silence->last_sample_t) +
            ": start it again and load the flight where it was, or press Ctrl+C to file the flight as it "
            "stands.");
      }
    } else if (auto* sim = std::get_if<ev::SimStatus>(&*event)) {
      out("[sim] " + sim->text);
    } else if (auto* journal = std::get_if<ev::JournalProblem>(&*event)) {
      err(journal->text);
    } else if (auto* failed = std::get_if<ev::StartFailed>(&*event)) {
      err("Couldn't start: " + failed->error.message);
    } else if (auto* lost = std::get_if<ev::FlightLost>(&*event)) {
      // The run ends without a report: the tracker stops, and Ended follows.
      err(lost->text);
    } else if (auto* filed = std::get_if<ev::Filed>(&*event)) {
      if (filed->result) {
        print_filed(*filed->result, site);
        status = 0;
      }
    } else if (std::holds_alternative<ev::Ended>(*event)) {
      break;
    }
  }
  return status;
}

// The journal keeps the flight through a crash; without it a new flight still flies,
// but there is nothing to resume.
JournalTarget journal_for(const std::string& site, std::int32_t pilot_id, bool resuming) {
  JournalTarget target{.journal = nullptr, .site = site, .pilot_id = pilot_id};
  auto opened = open_user_journal();
  if (!opened) {
    err(opened.error().message + (resuming ? "" : " The flight is tracked without it."));
    return target;
  }
  if (opened->notice) err(*opened->notice);
  target.journal = std::move(opened->journal);
  return target;
}

// The newest unfinished flight of this pilot on this site, told to the pilot; nullopt
// (with the reason on standard error) when there is none to resume.
// The newest unfinished flight, claimed for this program: a second program resuming
// it at the same time would file it twice.
std::optional<JournaledFlight> flight_to_resume(JournalTarget& target) {
  if (!target.journal) return std::nullopt;
  auto found = target.journal->newest_unfinished(target.site, target.pilot_id);
  if (!found) {
    err(found.error().message);
    return std::nullopt;
  }
  for (const auto& skipped : found->skipped) err(skipped.message);
  if (!found->flight) {
    err("No unfinished flight to resume on this site.");
    return std::nullopt;
  }
  auto claim = claim_flight(*target.journal, found->flight->local_id);
  if (!claim) {
    err(flight_in_use_text(found->flight->state.flight_id.value_or(0), claim.error()));
    return std::nullopt;
  }
  // Read again under the claim: the program that had it may have filed it since.
  auto reread = target.journal->load_flight(found->flight->local_id);
  if (!reread || (reread->status != FlightStatus::Open && reread->status != FlightStatus::Arrived)) {
    err("No unfinished flight to resume on this site.");
    return std::nullopt;
  }
  found->flight = std::move(*reread);
  target.claim = std::move(*claim);
  const JournaledFlight& flight = *found->flight;
  out("Resuming flight #" + std::to_string(flight.state.flight_id.value_or(0)) + ": " +
      flight.state.plan.Departure + " to " + flight.state.plan.Arrival + ", " +
      std::to_string(flight.points.size()) + " track points kept.");
  return found->flight;
}

// Writes a logbook flight's track; the site isn't needed for it.
int export_flight(const ExportOptions& options) {
  auto opened = open_user_journal();
  if (!opened) {
    err(opened.error().message);
    return 1;
  }
  if (opened->notice) err(*opened->notice);
  auto found = opened->journal->logbook_flight_by_site_id(options.flight_id);
  if (!found) {
    err(found.error().message);
    return 1;
  }
  if (!*found) {
    err("No such flight in the logbook.");
    return 1;
  }
  // As typed: a narrow conversion of the path could fail on Windows.
  const std::u8string typed = options.out.u8string();
  const std::string file(typed.begin(), typed.end());
  if (auto problem = export_track(**found, options.format, options.out)) {
    err("Couldn't write " + file + ": " + *problem + ".");
    return 1;
  }
  out("Flight #" + std::to_string(options.flight_id) + " written to " + file + " (" +
      std::to_string((*found)->track.size()) + " track points).");
  return 0;
}

// The latest OFP of the --simbrief user fills what the plan options left out, and
// one line says what came from which OFP; nullopt (said on standard error) when
// SimBrief had none to give.
std::optional<Ofp> planned_on_simbrief(CliOptions& options) {
  auto ofp = SimbriefClient(options.simbrief_url).latest_ofp(*options.simbrief_user);
  if (!ofp) {
    err(ofp.error());
    return std::nullopt;
  }
  options.plan = plan_with_ofp(options.plan, *ofp, options.from_ofp);
  out(ofp_taken_line(*ofp, options.plan, options.from_ofp));
  return std::move(*ofp);
}

// Today's flight the OFP is for earns its bonus when flown from here; one away needs
// the ticket the window buys, so it goes as a free flight.
void pick_todays_flight(SiteClient& site, CliOptions& options, const Ofp& ofp) {
  auto today = site.get_assignments();
  if (!today) {
    err("Couldn't load today's flights: " + today.error().message);
    return;
  }
  std::erase_if(today->assignments, [](const Assignment& a) { return a.status != "open"; });
  FlightKey key{.departure = options.plan.Departure,
                .arrival = options.plan.Arrival,
                .flight_number = options.plan.FlightNumber,
                .registration = options.from_ofp.aircraft ? ofp.registration : std::string()};
  const auto match = matching_assignment(today->assignments, key);
  if (!match) return;
  const Assignment& flight = today->assignments[*match];
  if (!flight.here) {
    out("Today's flight " + flight.dep + " to " + flight.arr + " in " + flight.registration +
        " leaves from " + flight.dep + ", where you aren't, so this is flown as a free flight.");
    return;
  }
  options.plan.AssignmentId = flight.id;
  if (flight.fleet_id > 0) options.plan.FleetId = flight.fleet_id;
  out(matched_flight_line(flight));
}

int run(const std::vector<std::string>& args) {
  switch (requested_info(args)) {
    case CliInfo::help:
      out(std::string(cli_purpose));
      print_lines(out, cli_usage);
      out(std::string(cli_more_simulators));
      out(std::string(cli_simbrief_line));
      return 0;
    case CliInfo::version: out("pelmora-cli " + std::string(program_version)); return 0;
    case CliInfo::none: break;
  }
  auto options = read_cli_options(args);
  if (!options) {
    print_lines(err, cli_usage);
    return 1;
  }
  if (options->export_track) return export_flight(*options->export_track);
  std::optional<Ofp> ofp;
  if (options->simbrief_user) {
    ofp = planned_on_simbrief(*options);
    if (!ofp) return 1;
  }
  if (auto problem = options->resume ? std::nullopt : check_plan(options->plan)) {
    err(*problem);
    return 1;
  }
  if (!options->bridge_code.empty() && !bridge::normalized_pairing_code(options->bridge_code)) {
    err("--bridge-code: that is not a pairing code of the MSFS bridge, which shows 8 letters and digits "
        "like K7QM-3XPD.");
    return 1;
  }
  if (options->key_twice) {
    err("Give either --key or --key-file, not both.");
    return 1;
  }
  if (options->key_file) {
    auto key = read_key_file(*options->key_file);
    if (!key) {
      err(key.error());
      return 1;
    }
    options->key = std::move(*key);
    if (others_may_read(
            std::filesystem::path(std::u8string(options->key_file->begin(), options->key_file->end()))))
      err("The API key file " + *options->key_file +
          " can be read by other users of this computer; make it yours alone (chmod 600).");
  }
  auto client = SiteClient::create(options->site, options->key);
  if (!client) {
    err(client.error().message);
    return 1;
  }
  if (sends_key_unencrypted(options->site)) err(std::string(unencrypted_key_warning));
  auto pilot = (*client)->get_pilot();
  if (!pilot) {
    err("Can't sign in: " + pilot.error().message);
    return 1;
  }
  out("Signed in as " + pilot->display_name + " (" + pilot->airline.value_or("") + ").");
  if (!options->key_file) {
    err("The key given with --key could be read by other users of this computer as pelmora-cli started; "
        "--key-file FILE keeps it out of the list of running programs.");
  }

  if (ofp) pick_todays_flight(**client, *options, *ofp);

  JournalTarget journal = journal_for(options->site, pilot->id, options->resume);
  // An OFP for another route than the one flown holds nothing to compare.
  if (ofp && ofp_plans_route(*ofp, options->plan)) journal.ofp = std::move(ofp);
  std::optional<JournaledFlight> resumed;
  if (options->resume) {
    resumed = flight_to_resume(journal);
    if (!resumed) return 1;
  }

  auto link = make_sim_link(options->sim_key,
                            {.xplane_host = options->xplane_host,
                             .xplane_port = options->xplane_port,
                             .bridge_host = options->bridge_host,
                             .bridge_port = options->bridge_port,
                             .bridge_code = options->bridge_code,
                             .state_folder = user_state_folder().value_or(std::filesystem::path{})});
  auto [events_tx, events_rx] = make_channel<TrackerEvent>();
  EventSink sink = [tx = std::move(events_tx)](TrackerEvent e) { tx.send(std::move(e)); };
  auto commands = resumed ? Tracker::resume(std::move(*resumed), *client, std::move(link), std::move(sink),
                                            {}, std::move(journal))
                          : Tracker::start(options->plan, *client, std::move(link), std::move(sink), {},
                                           std::move(journal));
  watch_console_interrupt([commands] {
    out("Ctrl+C: filing the report now…");
    commands.send(TrackerCommand::FileReport);
  });
  out("Tracking. The report is filed automatically once you park with the parking brake set or engines "
      "off. Press Ctrl+C to file early.");
  const int status = follow(events_rx, options->site);
  commands.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  block_console_interrupt();
  write_past_file_size_limit_fails();
  use_utf8_console();
  const auto args = program_arguments(argc, argv);
  hide_option_value(argc, argv, "--key");
  hide_option_value(argc, argv, "--bridge-code");
  return run(args);
}
