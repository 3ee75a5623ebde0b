// DesktopApp: the models of everything the window shows, and every handler that
// changes them. Plain state touched by the UI thread only; background jobs report
// through one channel. The panels in src/ui bind their widgets to the models and
// report clicks back; frame.cpp turns the clicks into calls of the handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "core/channel.hpp"
#include "journal/journal.hpp"
#include "settings/settings.hpp"
#include "sim/restartable_link.hpp"
#include "sim/sim_link.hpp"
#include "ui/app/app_message.hpp"
#include "ui/app/desktop_site.hpp"
#include "ui/app/flight_notices.hpp"
#include "ui/app/toolkit_context.hpp"
#include "ui/app/trip_line.hpp"
#include "ui/model/flight_form_model.hpp"
#include "ui/model/logbook_model.hpp"
#include "ui/model/pending_dialog.hpp"
#include "ui/model/preferences.hpp"
#include "ui/model/simulator_setup.hpp"
#include "ui/model/site_account.hpp"
#include "ui/model/todays_flights.hpp"
#include "ui/model/tracking_model.hpp"
#include "worker/rule_warnings.hpp"
#include "worker/tracker.hpp"

namespace pelmora {

// Where the settings come from and go to, how site clients and simulator links are
// built, and how a report is opened: the real ones in the program, stand-ins in tests.
struct DesktopServices {
  std::function<LoadedSettings()> load_settings;
  std::function<std::optional<std::string>(const Settings&)> save_settings;
  SiteConnector connect;
  FlightSiteConnector connect_flight;
  // The link for one flight from the stored simulator key, X-Plane host and port.
  std::function<std::unique_ptr<SimLink>(const Settings&)> make_link;
  // Looks the X-Plane PC up as its link will: nullopt when it has an address, else
  // the link's own text. Blocks for as long as the name lookup takes.
  std::function<std::optional<std::string>(std::string_view host, std::uint16_t port)> find_xplane;
  // Hands the address to the system's browser opener; `done` learns whether that
  // worked, possibly later and on another thread.
  std::function<void(std::string url, std::function<void(bool opened)> done)> open_url;
  TrackerTimings tracker_timings;
  // The flight journal, opened at the first flight; none when left empty.
  std::function<JournalResult<OpenedJournal>()> open_journal;
  // Shows a notice outside the window; none when left empty.
  std::function<void(DesktopNotice)> notify;
  // Whether the desktop asks for dark colours; nullopt when it doesn't say or when left empty.
  std::function<std::optional<bool>()> system_prefers_dark;
  // True when the last save found no keyring to protect the key; none when left empty.
  std::function<bool()> key_protection_failed;
  // The clock the log's times and "not answering since" are told by; the system's
  // when left empty.
  std::function<std::time_t()> now;
  // The latest OFP of a SimBrief user from the fetcher at that address; blocks, so
  // it runs on a job thread.
  std::function<std::expected<Ofp, std::string>(const std::string& fetcher, const std::string& user)>
      fetch_ofp;
};

DesktopServices real_desktop_services();

enum class CloseDecision { KeepOpen, Close };

class DesktopApp {
 public:
  // Loads the settings, fills the form from the last plan and, when a key is
  // stored, starts the pilot check.
  DesktopApp(std::shared_ptr<ToolkitContext> toolkit, DesktopServices services);

  // --- frame and shell ---
  // Handles every message that has arrived, in order, without waiting.
  void drain_messages();
  void handle(AppMessage message);
  // A line of the window's own for the "Log" (journaled with the flight that runs).
  void push_log(std::string_view text);
  // Stores the current values; a failure goes to the log.
  void save_settings();
  // The pilot's answer to keeping the key in a file where no keyring protects it.
  void keep_key_in_file(bool in_file);
  // The window's close button: KeepOpen asks first while a flight is tracked.
  CloseDecision on_close_request();
  // The dialog's answer: "  Yes  "/"  OK  " is true. For an unfinished flight, yes
  // is its first choice and no leaves it for later.
  void answer_dialog(bool yes);
  // The dialog's button `index`, counted from the left as dialog_buttons lists them.
  void press_dialog_button(std::size_t index);
  // To the running tracker; nothing happens when none runs or it has ended.
  void send_command(TrackerCommand command);

  // --- jobs ---
  void start_pilot_check();
  // The pilot line only: after a filing the site has paid and moved the pilot, while
  // the flights reload by themselves and the settings have nothing new to keep.
  void start_pilot_refresh();
  void start_assignments_load();
  void start_fleet_load();
  void start_travel(const std::string& icao);
  // "Load from SimBrief": the latest OFP of the user typed, asked for once.
  void load_from_simbrief();

  // --- handlers ---
  void on_pilot_loaded(JobOutcome<PilotInfo> result);
  void on_pilot_refreshed(JobOutcome<PilotInfo> result);
  void on_assignments_loaded(JobOutcome<AssignmentList> result);
  void on_fleet_loaded(JobOutcome<FleetList> result);
  void on_travel_done(JobOutcome<TravelResult> result);
  void on_tracker_update(TrackerUpdate update);
  void on_report_not_opened(const ReportNotOpened& failure);
  void on_journaled_flight_cancelled(const JournaledFlightCancelled& answer);
  void on_route_found(const RouteFound& found);
  void on_ofp_loaded(JobOutcome<Ofp> result);

  // --- unfinished flights ---
  // The newest unfinished flight of the signed-in pilot on this site, in a dialog;
  // looked for once per site and pilot, unless `again` (after one was dealt with).
  void offer_unfinished_flight(bool again = false);
  void choose_for_unfinished(const dialog::UnfinishedFlight& offer, UnfinishedChoice choice);

  // --- tracking ---
  // "  Start tracking  ": asks about travel first when the picked flight is elsewhere.
  void start_tracking();
  // "File report now": asks first unless the aircraft has arrived.
  void file_report_now();
  // The Simulator settings changed while the flight waits for its first sample: the
  // flight's link starts again with them.
  void restart_link();
  // The Simulator settings may change: no link runs, or the running one has not
  // delivered yet.
  bool simulator_editable() const;
  // Where "Open flight report" goes: the report URL joined to the site address.
  std::string report_link() const;
  // A browser that can't be started is said in the log, with the address to copy.
  void open_report();

  // --- logbook ---
  // "Logbook": the filed flights in the whole window, the newest selected.
  void open_logbook();
  void reload_logbook();
  void select_logbook_flight(std::size_t index);
  // "Export…": asks where to, with a file name in the home folder to start from.
  void ask_logbook_export();
  void choose_export_format(bool kml);
  // Writes the selected flight's track; the outcome goes to the log and the logbook.
  void export_logbook_flight();
  void open_logbook_report();

  // --- flight picker ---
  // A pick from the list: a row, or nullopt for "Free flight instead".
  void pick_assignment(std::optional<std::size_t> index);
  // --- flight form ---
  void pick_fleet_aircraft(std::optional<std::size_t> index);
  // The plan the form describes, with the ids of the flight picked above it.
  FlightPlan plan_from_form() const;
  // A flight of today's list is picked: its route and aircraft are fixed.
  bool flight_locked() const;
  bool aircraft_locked() const;

  // --- models ---
  SiteAccount account;
  SimulatorSetup simulator;
  TodaysFlights flights;
  FlightFormModel form;
  TrackingModel tracking;
  LogbookModel logbook;
  Preferences preferences;
  std::optional<PendingDialog> dialog;
  // Where the window stands, kept up to date by the window for the settings.
  WindowMemory window;
  // The pilot said yes to closing while a flight was tracked.
  bool close_confirmed = false;

  // --- wiring ---
  Settings settings;
  Sender<AppMessage> messages_tx;
  Receiver<AppMessage> messages_rx;
  // Present while a tracker runs.
  std::optional<Sender<TrackerCommand>> commands;
  std::shared_ptr<ToolkitContext> toolkit;

 private:
  // The pilot line from a look-up of the pilot; false when it failed.
  bool show_pilot(const JobOutcome<PilotInfo>& result);
  void forget_site();
  void apply_assignment();
  void apply_fleet_aircraft();
  void on_tracker_event(TrackerEvent event, bool current_tracker);
  std::time_t wall_now() const;
  // A flight is about to start: the result and phase of the one before go.
  void clear_last_flight();
  void start_route_lookup(const FlightPlan& plan);
  // The link for a flight from the settings, mendable from them until it delivers.
  std::unique_ptr<SimLink> mendable_link();
  // Back to idle: the tracker is done with this flight, one way or another.
  void stop_tracking();
  // The start of a flight whose X-Plane PC can't be found would leave it open on the
  // website with no simulator to read; false after saying so.
  bool simulator_found();
  // Why the X-Plane PC set up can't be asked, when the chosen link would end for it.
  std::optional<std::string> xplane_missing() const;
  // Filing goes out now; "File report now" waits for its result.
  void send_file_report();
  // Out to the desktop unless the pilot turned notices off.
  void show_notice(std::optional<DesktopNotice> notice);
  // The rule warnings and the trip line of a progress snapshot.
  void show_rules_and_trip(const FlightProgress& progress);
  void show_filed_times(const tracker_event::Filed& filed);
  // A line the tracker said (and journaled already).
  void show_tracker_line(std::string_view text);
  // The channel for the window's own lines during the flight about to start.
  OwnLines open_own_lines();
  // The flight's figures as flown so far, for holding it against its OFP.
  void tally_flown(const FlightProgress& progress);
  // The OFP goes with the flight that starts now when it plans its route.
  std::optional<Ofp> ofp_for(const FlightPlan& plan);
  // The sink of the next tracker, which gets the next number.
  EventSink next_tracker_sink();
  // Carries a journaled flight on with the tracker; with `file_now` its report goes
  // out at once instead (an arrived flight's does anyway).
  void resume_journaled(const dialog::UnfinishedFlight& offer, bool file_now);
  void start_journaled_cancel(const dialog::UnfinishedFlight& offer);
  // After Quit: lets the tracker let go of the simulator and write its last batch
  // before the process ends, for a little while at most.
  void wait_for_tracker_end();
  Settings settings_with_current_values() const;
  // Builds a client now, then runs `call` on it on a job thread and sends `wrap` of the result.
  template <typename Message, typename Call>
  void run_job(Call call);
  // Where the next flight is journaled; the journal is opened on first use.
  JournalTarget journal_target();
  // The journal, opened on first use; null when it can't be.
  std::shared_ptr<Journal> journal();

  DesktopServices services_;
  // Numbers the trackers started by this window; the running one has this number.
  std::uint64_t tracker_number_ = 0;
  FlightNotices notices_;
  // Of the flight running now, from one progress to the next.
  RuleWatch rules_;
  BurnRate burn_;
  // The last figures shown, for the card once the report is filed.
  std::optional<FlightProgress> last_progress_;
  // The flight's own log lines go into its journal through the tracker.
  std::optional<Sender<std::string>> own_lines_;
  std::shared_ptr<Journal> journal_;
  bool journal_tried_ = false;
  // The site and pilot whose unfinished flights were last looked for.
  std::optional<std::string> unfinished_looked_for_;
  // Replaces the running flight's link until it has delivered a sample.
  std::shared_ptr<LinkSwitch> link_switch_;
  // The flight starts from where the last one ended.
  void start_next_leg(const std::string& arrival);
  // Where the pilot is, as the site said last; empty when unknown.
  std::string pilot_airport() const;
};

}  // namespace pelmora
