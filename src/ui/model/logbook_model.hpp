// The logbook as the window shows it: every filed flight newest first with the
// totals, the one selected with its track and touchdowns, and the export's choices.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "journal/logbook.hpp"
#include "journal/plan_comparison.hpp"
#include "ui/model/flight_profile.hpp"
#include "ui/model/map_track.hpp"

namespace pelmora {

struct LogbookModel {
  // The logbook fills the window in place of the flight's panels.
  bool open = false;
  std::vector<LogbookEntry> entries{};
  LogbookTotals totals{};
  std::optional<std::size_t> selected{};
  std::optional<LogbookFlight> flight{};  // the selected one, whole
  FlightProfile profile{};                // of `flight`
  MapTrack map_track{};                   // of `flight`
  // Of `flight`, when it had an OFP: where it came from and the table against it.
  std::string plan_heading{};
  std::vector<PlanRow> plan_rows{};
  // A line under the totals: why the logbook is empty or what the last export did.
  std::string status{};
  // "Export…": where to and as what.
  bool export_asked = false;
  std::string export_path{};
  bool export_kml = false;
};

}  // namespace pelmora
