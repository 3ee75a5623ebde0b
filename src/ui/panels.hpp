// The panels of the window. Each draws from DesktopApp, binds its fields to widgets
// and reports clicks; frame.cpp acts on the reports after drawing.
#pragma once

#include <cstddef>
#include <optional>

#include "main/desktop_app.hpp"
#include "ui/fonts.hpp"

namespace pelmora::ui {

struct SitePanelClicks {
  bool test = false;
};
SitePanelClicks draw_site_panel(DesktopApp& app, float width, const UiFonts& fonts);

void draw_simulator_panel(DesktopApp& app, float width, const UiFonts& fonts);

// A pick in the flight list: a row, or nullopt for "Free flight instead".
struct FlightsPanelClicks {
  bool refresh = false;
  bool only_here_changed = false;
  std::optional<std::optional<std::size_t>> pick;
};
FlightsPanelClicks draw_flights_panel(DesktopApp& app, float width, const UiFonts& fonts);

struct FlightFormClicks {
  bool from_left = false;  // "From (ICAO)" lost the keyboard focus
  std::optional<std::optional<std::size_t>> fleet_pick;
};
FlightFormClicks draw_flight_form(DesktopApp& app, float width, const UiFonts& fonts);

struct TrackingClicks {
  bool start = false;
  bool file = false;
  bool cancel = false;
  bool open_report = false;
};
// Shown below the buttons only while a report URL is present.
TrackingClicks draw_tracking_buttons(const DesktopApp& app, const UiFonts& fonts);

void draw_status_column(DesktopApp& app, float width, float height, const UiFonts& fonts);

// The modal dialog; nullopt while unanswered, else true for "  Yes  "/"  OK  ".
std::optional<bool> draw_dialog(const PendingDialog& dialog);

}  // namespace pelmora::ui
