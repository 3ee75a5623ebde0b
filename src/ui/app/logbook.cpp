// The logbook from the window: listed from the flight journal, one flight opened
// with its track and touchdowns, its report opened and its track exported.
#include <filesystem>

#include "api/report_address.hpp"
#include "journal/plan_comparison.hpp"
#include "journal/track_export.hpp"
#include "platform/home_folder.hpp"
#include "ui/app/desktop_app.hpp"

namespace pelmora {

namespace {

constexpr std::string_view empty_logbook_text =
    "No flights filed yet: each flight Pelmora files is kept here.";

// The export's file name is UTF-8 text in the window; paths convert through UTF-8
// so a name outside the Windows code page stays whole.
std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

ProfileMarks marks_of(const LogbookFlight& flight) {
  ProfileMarks marks{.block_off = flight.entry.block_off, .block_on = flight.entry.block_on};
  const TouchdownEvidence& ev = flight.evidence;
  // scored is an index into touchdowns; one that is missing or out of range leaves the touchdown
  // mark unset.
  if (ev.scored && *ev.scored < ev.touchdowns.size()) marks.touchdown = ev.touchdowns[*ev.scored].t;
  return marks;
}

}  // namespace

void DesktopApp::open_logbook() {
  logbook.open = true;
  reload_logbook();
}

void DesktopApp::reload_logbook() {
  const auto journal_now = journal();
  if (!journal_now) {
    // Replaces the whole model, so no entries or flight from an earlier listing remain beside the
    // message; only open is kept true.
    logbook = LogbookModel{.open = true,
                           .status = "The flight journal couldn't be opened, so there is no logbook."};
    return;
  }
  auto entries = journal_now->logbook_entries();
  // A failed listing changes the status alone, and what was shown before stays.
  if (!entries) {
    logbook.status = entries.error().message;
    return;
  }
  logbook.entries = std::move(*entries);
  // Totals that can't be read fall back to default ones rather than costing the pilot the list.
  logbook.totals = journal_now->logbook_totals().value_or(LogbookTotals{});
  logbook.status = logbook.entries.empty() ? std::string(empty_logbook_text) : std::string();
  // The old index and everything derived from the old flight go before a new one is selected,
  // because the selection below can fail and would otherwise leave them beside the new entries.
  logbook.selected.reset();
  logbook.flight.reset();
  logbook.profile = {};
  logbook.map_track = {};
  logbook.plan_heading.clear();
  logbook.plan_rows.clear();
  // Comes after the status is set, so that a message from a failed selection isn't overwritten.
  if (!logbook.entries.empty()) select_logbook_flight(0);
}

void DesktopApp::select_logbook_flight(std::size_t index) {
  const auto journal_now = journal();
  if (!journal_now || index >= logbook.entries.size()) return;
  auto flight = journal_now->logbook_flight(logbook.entries[index].local_id);
  // Two different failures: the journal couldn't be read, or it was read and holds no such flight.
  // Either way the flight selected before stays on show.
  if (!flight || !*flight) {
    logbook.status = flight ? "That flight is no longer in the logbook." : flight.error().message;
    return;
  }
  logbook.selected = index;
  // The flight is moved into the model first, since the profile, map track and plan rows below are
  // all computed from it there. The map track also needs the profile finished, as it takes the
  // touchdown from the profile's marks.
  logbook.flight = std::move(**flight);
  logbook.profile =
      profile_of_track(logbook.flight->track, marks_of(*logbook.flight), logbook.flight->downtimes);
  logbook.map_track = map_track_of(logbook.flight->track, logbook.profile.marks.touchdown);
  // An empty path makes the next export question propose a name for this flight instead of reusing
  // the last one's.
  logbook.export_path.clear();
  logbook.plan_heading.clear();
  logbook.plan_rows.clear();
  if (const auto& ofp = logbook.flight->ofp) {
    logbook.plan_heading = planned_against_heading(*ofp);
    logbook.plan_rows = plan_rows(*ofp, flown_figures(*logbook.flight));
  }
}

void DesktopApp::ask_logbook_export() {
  if (!logbook.flight) return;
  // A path already chosen for this flight is kept when the question is asked again. Otherwise
  // flight 412 with KML chosen is offered as pelmora-flight-412.kml in the home folder.
  if (logbook.export_path.empty()) {
    const std::string name = "pelmora-flight-" + std::to_string(logbook.flight->entry.flight_id) +
                             (logbook.export_kml ? ".kml" : ".gpx");
    logbook.export_path = utf8_of(home_folder() / name);
  }
  logbook.export_asked = true;
}

void DesktopApp::choose_export_format(bool kml) {
  logbook.export_kml = kml;
  // The extension follows the format while it is still ours.
  std::filesystem::path path(logbook.export_path);
  const auto ext = path.extension();
  if (ext == ".gpx" || ext == ".kml" || ext.empty())
    logbook.export_path = path.replace_extension(kml ? ".kml" : ".gpx").string();
}

void DesktopApp::export_logbook_flight() {
  // The question closes whatever comes of the export, even when there is nothing to write.
  logbook.export_asked = false;
  if (!logbook.flight || logbook.export_path.empty()) return;
  const TrackFormat format = logbook.export_kml ? TrackFormat::Kml : TrackFormat::Gpx;
  const std::filesystem::path file = path_of(logbook.export_path);
  // export_track returns the problem's text, or nothing on success.
  if (const auto problem = export_track(*logbook.flight, format, file)) {
    logbook.status = "Couldn't export the track: " + *problem;
  } else {
    logbook.status = "Track exported to " + logbook.export_path;
  }
  push_log(logbook.status);
}

void DesktopApp::open_logbook_report() {
  if (!logbook.flight) return;
  const std::string url = report_address(logbook.flight->entry.site, logbook.flight->entry.report_url);
  // The answer may arrive later and on another thread, so the callback captures its own url,
  // sender and toolkit and never touches this object. A failure travels back as a message, and the
  // repaint request wakes the window to handle it.
  services_.open_url(url, [url, tx = messages_tx, toolkit = toolkit](bool opened) {
    if (opened) return;
    tx.send(ReportNotOpened{url});
    toolkit->request_repaint();
  });
}

}  // namespace pelmora
