// The panels of the window. Each draws the model it is given, binds the model's
// fields to widgets and reports clicks; frame.cpp acts on the reports after drawing.
// `locked`: a flight is being tracked, and the fields it was started from keep
// their values until it ends.
#pragma once

#include <cstddef>
#include <optional>

#include "ui/fonts.hpp"
#include "ui/model/flight_form_model.hpp"
#include "ui/model/logbook_model.hpp"
#include "ui/model/pending_dialog.hpp"
#include "ui/model/preferences.hpp"
#include "ui/model/simulator_setup.hpp"
#include "ui/model/site_account.hpp"
#include "ui/model/todays_flights.hpp"
#include "ui/model/tracking_model.hpp"

namespace pelmora::ui {

struct SitePanelClicks {
  bool test = false;
  // The pilot ticked or cleared "Keep the key in a file only I can read".
  std::optional<bool> key_in_file;
};
SitePanelClicks draw_site_panel(SiteAccount& account, bool locked, float width, const UiFonts& fonts);

// True when the pilot has finished changing a setting.
bool draw_simulator_panel(SimulatorSetup& simulator, bool locked, float width, const UiFonts& fonts);

// A pick in the flight list: a row, or nullopt for "Free flight instead".
struct FlightsPanelClicks {
  bool refresh = false;
  bool only_here_changed = false;
  std::optional<std::optional<std::size_t>> pick;
};
FlightsPanelClicks draw_flights_panel(TodaysFlights& flights, bool locked, float width, const UiFonts& fonts);

struct FlightFormClicks {
  bool from_left = false;  // "From (ICAO)" lost the keyboard focus
  std::optional<std::optional<std::size_t>> fleet_pick;
  bool load_ofp = false;  // "Load from SimBrief"
};
// `flight_picked`: a flight of today's list fixes the route and the aircraft.
struct FlightFormLocks {
  bool locked = false;
  bool flight_picked = false;
  // The flight picked from today's list, whose aircraft the fleet box shows.
  const Assignment* picked = nullptr;
};
FlightFormClicks draw_flight_form(FlightFormModel& form, FlightFormLocks locks, float width,
                                  const UiFonts& fonts);

struct TrackingClicks {
  bool start = false;
  bool file = false;
  bool cancel = false;
  bool open_report = false;
};
// "Open flight report" is shown below the buttons only while a report URL is present.
// Without `with_start` (the compact view, which has no form to start from) only the
// buttons that steer a flight or open its report are drawn, and only when they can act.
TrackingClicks draw_tracking_buttons(const TrackingModel& tracking, float width, const UiFonts& fonts,
                                     bool with_start = true);
// The height the buttons take at this width.
float tracking_buttons_height(const TrackingModel& tracking, float width, const UiFonts& fonts,
                              bool with_start = true);

struct StatusColumnClicks {
  bool preferences_changed = false;
  bool compact = false;  // "Compact view"
  bool logbook = false;  // "Logbook"
};
// The simulator status, the "Now" box, the "Log", and the pilot's preferences under
// it unless they are drawn elsewhere (no `preferences`).
StatusColumnClicks draw_status_column(const TrackingModel& tracking, Preferences* preferences, float width,
                                      float height, const UiFonts& fonts);
// The preferences and the version line, at the foot of a column; true when the
// pilot changed a preference.
bool draw_preferences_block(Preferences& preferences, float width, const UiFonts& fonts);
float preferences_block_height(float width, const UiFonts& fonts);

// The strip across the foot of the window: what the flight waits for and the one
// button that helps; the action pressed, if any.
std::optional<StripAction> draw_status_strip(const TrackingModel& tracking, const SiteAccount& account,
                                             float width);
float status_strip_height(const TrackingModel& tracking, const SiteAccount& account, float width);

// The "Now" box: the phase and the figures during a flight, the result card after it.
void draw_now_box(const TrackingModel& tracking, float width, const UiFonts& fonts);
// Inside the "Now" box, under the figures: the trip line and the rule warnings.
void draw_now_notes(const TrackingModel& tracking, float inner_width, const UiFonts& fonts);

// The small always-on-top window: the simulator status, the "Now" box and the
// tracking buttons; true when the pilot asked for the full window back.
// With `map`, a small map of the flight under the "Now" box where there is room.
bool draw_compact_view(const TrackingModel& tracking, TrackingClicks& clicks, ImVec2 size,
                       const UiFonts& fonts, bool map = false);

struct LogbookClicks {
  bool back = false;
  std::optional<std::size_t> select;
  bool open_report = false;
  bool ask_export = false;
  std::optional<bool> format_kml;
  bool export_now = false;
  bool cancel_export = false;
};
// The logbook in the whole window; the export's file name is typed into the model.
LogbookClicks draw_logbook_view(LogbookModel& logbook, ImVec2 size, const UiFonts& fonts);

// The modal dialog; nullopt while unanswered, else the index of the button pressed
// (0 for "  Yes  "/"  OK  ").
std::optional<std::size_t> draw_dialog(const PendingDialog& dialog);

}  // namespace pelmora::ui
