// DesktopApp's creation, the message drain, the log, saving, the close flow and the
// dialog answers.
#include "ui/app/desktop_app.hpp"

#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

#include "api/simbrief_client.hpp"
#include "core/overloaded.hpp"
#include "core/printable.hpp"
#include "core/text.hpp"
#include "journal/user_journal.hpp"
#include "platform/desktop_notice.hpp"
#include "platform/shell_open.hpp"
#include "platform/state_folder.hpp"
#include "platform/system_theme.hpp"
#include "platform/thread_name.hpp"
#include "sim/auto/link_factory.hpp"
#include "sim/xplane/xplane_link.hpp"
#include "ui/model/app_log.hpp"

namespace pelmora {

namespace {

// The opener may wait for the browser it starts, so it never runs on the UI thread.
void open_in_browser(std::string url, std::function<void(bool opened)> done) {
  try {
    std::thread([url = std::move(url), done] {
      set_current_thread_name("browser");
      done(shell_open(url));
    }).detach();
  } catch (const std::system_error&) {
    done(false);
  }
}

// The settings' default address names no real site; the field starts empty and
// shows a hint instead, also for a file saved with that address.
std::string shown_site_address(const std::string& stored) {
  return stored == default_site_url ? std::string() : stored;
}

// A stored port of 0 reaches nothing; the field offers the usual one instead.
std::uint16_t usable_port(std::uint16_t stored, std::uint16_t usual) {
  return stored == 0 ? usual : stored;
}

}  // namespace

DesktopServices real_desktop_services() {
  return DesktopServices{
      .load_settings = [] { return pelmora::load_settings_keeping_bad(); },
      .save_settings = [](const Settings& s) { return pelmora::save_settings(s); },
      .connect = site_client_connector(),
      .connect_flight = flight_site_connector(),
      .make_link =
          [](const Settings& s) {
            LinkSettings link = link_settings(s);
            link.state_folder = user_state_folder().value_or(std::filesystem::path{});
            return make_sim_link(sim_choice_key(s.Simulator), link);
          },
      .find_xplane = [](std::string_view host, std::uint16_t port) -> std::optional<std::string> {
        auto target = resolve_xplane_target(host, port);
        if (!target) return std::move(target.error());
        return std::nullopt;
      },
      .open_url = open_in_browser,
      .tracker_timings = {},
      .open_journal = [] { return open_user_journal(); },
      .notify = [notifier = std::shared_ptr<DesktopNotifier>(make_desktop_notifier())](
                    DesktopNotice notice) { notifier->show(std::move(notice)); },
      .system_prefers_dark = system_prefers_dark,
      .key_protection_failed = user_key_protection_failed,
      .now = [] { return std::time(nullptr); },
      .fetch_ofp = [](const std::string& fetcher,
                      const std::string& user) { return SimbriefClient(fetcher).latest_ofp(user); },
  };
}

DesktopApp::DesktopApp(std::shared_ptr<ToolkitContext> toolkit_handle, DesktopServices services)
    : toolkit(std::move(toolkit_handle)), services_(std::move(services)) {
  LoadedSettings loaded = services_.load_settings();
  settings = std::move(loaded.settings);
  auto [tx, rx] = make_channel<AppMessage>();
  messages_tx = std::move(tx);
  messages_rx = std::move(rx);
  account.site_address = shown_site_address(settings.SiteUrl);
  account.api_key = settings.ApiKey;
  account.key_in_file = settings.ApiKeyInFile;
  simulator.xplane_host = settings.XPlaneHost;
  simulator.xplane_port = usable_port(settings.XPlanePort, default_xplane_port);
  simulator.bridge_host = settings.BridgeHost;
  simulator.bridge_port = usable_port(settings.BridgePort, default_bridge_port);
  simulator.bridge_code = settings.BridgeCode;
  simulator.sim_choice = settings.Simulator;
  flights.only_here = settings.TodayOnlyHere;
  preferences.notifications = settings.Notifications;
  preferences.theme = theme_from_key(settings.Theme);
  preferences.compact_map = settings.CompactMap;
  if (services_.system_prefers_dark) preferences.system_dark = services_.system_prefers_dark();
  form.fill_from_plan(settings.LastPlan);
  form.simbrief_user = settings.SimBriefUser;
  window = settings.Window;
  tracking.compact = settings.Window.compact_view;
  if (loaded.notice) push_log(*loaded.notice);
  if (!trim(account.api_key).empty()) start_pilot_check();
}

void DesktopApp::drain_messages() {
  for (;;) {
    auto [status, message] = messages_rx.try_recv();
    if (status != RecvStatus::Value) return;
    handle(std::move(*message));
  }
}

void DesktopApp::handle(AppMessage message) {
  std::visit(Overloaded{
                 [this](TrackerUpdate& m) { on_tracker_update(std::move(m)); },
                 [this](PilotLoaded& m) { on_pilot_loaded(std::move(m.result)); },
                 [this](PilotRefreshed& m) { on_pilot_refreshed(std::move(m.result)); },
                 [this](AssignmentsLoaded& m) { on_assignments_loaded(std::move(m.result)); },
                 [this](FleetLoaded& m) { on_fleet_loaded(std::move(m.result)); },
                 [this](TravelDone& m) { on_travel_done(std::move(m.result)); },
                 [this](ReportNotOpened& m) { on_report_not_opened(m); },
                 [this](JournaledFlightCancelled& m) { on_journaled_flight_cancelled(m); },
                 [this](RouteFound& m) { on_route_found(m); },
                 [this](OfpLoaded& m) { on_ofp_loaded(std::move(m.result)); },
             },
             message);
}

// Log lines carry texts of the site and the simulator; a line break in one would
// show a line of its own that looks like ours.
void DesktopApp::show_tracker_line(std::string_view text) {
  append_log_text(tracking.log, tracking.log_repeat, wall_now(), printable(text));
}

std::time_t DesktopApp::wall_now() const {
  return services_.now ? services_.now() : std::time(nullptr);
}

// While a flight runs, the window's own lines go into its journal too, so a resumed
// flight keeps every line the pilot saw.
void DesktopApp::push_log(std::string_view text) {
  std::string line = printable(text);
  if (own_lines_) own_lines_->send(line);
  append_log_text(tracking.log, tracking.log_repeat, wall_now(), std::move(line));
}

Settings DesktopApp::settings_with_current_values() const {
  Settings s = settings;
  s.SiteUrl = trim(account.site_address);
  s.ApiKey = account.api_key;
  s.ApiKeyInFile = account.key_in_file;
  s.Simulator = simulator.sim_choice;
  s.XPlaneHost = simulator.xplane_host;
  s.XPlanePort = simulator.xplane_port;
  s.BridgeHost = simulator.bridge_host;
  s.BridgePort = simulator.bridge_port;
  s.BridgeCode = simulator.bridge_code;
  s.LastPlan = plan_from_form();
  s.SimBriefUser = trim(form.simbrief_user);
  s.TodayOnlyHere = flights.only_here;
  s.Notifications = preferences.notifications;
  s.Theme = std::string(theme_option(preferences.theme).key);
  s.CompactMap = preferences.compact_map;
  s.Window = window;
  s.Window.compact_view = tracking.compact;
  return s;
}

void DesktopApp::save_settings() {
  // The record keeps the values even when the file cannot be written.
  settings = settings_with_current_values();
  if (auto error = services_.save_settings(settings)) push_log(*error);
  account.key_unprotected = !account.key_in_file && !trim(account.api_key).empty() &&
                            services_.key_protection_failed && services_.key_protection_failed();
}

void DesktopApp::keep_key_in_file(bool in_file) {
  account.key_in_file = in_file;
  save_settings();
}

CloseDecision DesktopApp::on_close_request() {
  if (tracking.active && !close_confirmed) {
    dialog = dialog::ConfirmClose{};
    return CloseDecision::KeepOpen;
  }
  save_settings();
  // The flight stays open on the website and in the journal, to be resumed at the
  // next start; the tracker just stops reading.
  send_command(TrackerCommand::Quit);
  wait_for_tracker_end();
  return CloseDecision::Close;
}

void DesktopApp::wait_for_tracker_end() {
  if (!commands) return;
  // The tracker may be inside a site call that takes its time-out; the window
  // doesn't wait for that. The journal then lacks at most its last batch.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    auto [status, message] = messages_rx.recv_until(deadline);
    if (status != RecvStatus::Value) return;
    // The window is going: nothing else that arrives is shown any more.
    const auto* update = std::get_if<TrackerUpdate>(&*message);
    if (update && update->tracker == tracker_number_ &&
        std::holds_alternative<tracker_event::Ended>(update->event))
      return;
  }
}

void DesktopApp::press_dialog_button(std::size_t index) {
  if (!dialog) return;
  if (const auto* offer = std::get_if<dialog::UnfinishedFlight>(&*dialog)) {
    const dialog::UnfinishedFlight answered = *offer;
    const auto choices = unfinished_choices(answered);
    if (index >= choices.size()) return;
    dialog.reset();
    choose_for_unfinished(answered, choices[index]);
    return;
  }
  answer_dialog(index == 0);
}

void DesktopApp::answer_dialog(bool yes) {
  if (!dialog) return;
  const PendingDialog answered = std::move(*dialog);
  dialog.reset();
  if (const auto* offer = std::get_if<dialog::UnfinishedFlight>(&answered)) {
    choose_for_unfinished(*offer, yes ? unfinished_choices(*offer).front() : UnfinishedChoice::Later);
    return;
  }
  if (const auto* cancel = std::get_if<dialog::ConfirmCancel>(&answered); cancel && cancel->journaled) {
    if (yes) {
      start_journaled_cancel(*cancel->journaled);
    } else {
      dialog = *cancel->journaled;
    }
    return;
  }
  if (!yes) return;
  std::visit(Overloaded{
                 [](const dialog::Notice&) {},
                 [](const dialog::UnfinishedFlight&) {},
                 // The panel has put the address on the clipboard.
                 [](const dialog::ReportAddress&) {},
                 [](const dialog::Keys&) {},
                 [this](const dialog::ConfirmFileEarly&) { send_file_report(); },
                 [this](const dialog::ConfirmCancel&) { send_command(TrackerCommand::Cancel); },
                 [this](const dialog::ConfirmClose&) {
                   close_confirmed = true;
                   toolkit->request_close();
                 },
                 [this](const dialog::ConfirmTravel& t) {
                   tracking.travel_busy = true;
                   push_log("Buying a ticket to " + t.dep + "...");
                   start_travel(t.dep);
                 },
             },
             answered);
}

void DesktopApp::send_command(TrackerCommand command) {
  if (commands) commands->send(command);
}

}  // namespace pelmora
