// The flight being tracked as the window shows it: the state of the tracking
// buttons, the simulator status, the "Now" box and the "Log".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app_log.hpp"
#include "session/phase.hpp"

namespace pelmora {

inline constexpr std::string_view not_connected_text = "Not connected";

struct TrackingModel {
  // A tracker runs a flight; the groups of the form are locked.
  bool active = false;
  // "File report now" is offered: false again while a filing is on its way.
  bool can_file = false;
  // A ticket is being bought; the flight starts when it has been.
  bool travel_busy = false;
  // The phase of the last progress; none before the first one of a flight.
  std::optional<Phase> phase;
  // The link's last word during a flight; not connected between flights.
  std::string sim_status{not_connected_text};
  std::string headline = "–";
  std::string figures;
  // Of the flight filed last; "Open flight report" shows while it is present.
  std::optional<std::string> report_url;
  // The lines of the "Log": the tracker's and the outcomes of the site calls.
  std::vector<std::string> log;
  LogRepeat log_repeat;
};

}  // namespace pelmora
