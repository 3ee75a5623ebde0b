// The flight being tracked as the window shows it: the state of the tracking
// buttons, the simulator status, the "Now" box and the "Log".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ofp.hpp"
#include "api/records.hpp"
#include "journal/plan_comparison.hpp"
#include "session/landing.hpp"
#include "session/phase.hpp"
#include "session/touchdown_evidence.hpp"
#include "ui/model/app_log.hpp"
#include "ui/model/flight_profile.hpp"
#include "ui/model/map_track.hpp"
#include "ui/model/status_strip.hpp"

namespace pelmora {

inline constexpr std::string_view not_connected_text = "Not connected";

// Where the flight goes from and to, as the site gave the airports.
struct TrackedRoute {
  std::optional<AirportInfo> departure;
  std::optional<AirportInfo> arrival;
  bool operator==(const TrackedRoute&) const = default;
};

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
  // Beside the figures: block time, distances, heading and fuel used.
  std::string trip_figures;
  TrackedRoute route;
  // The rule figures counting now, each saying what the pilot can do.
  std::vector<std::string> rule_warnings;
  // In the cruise and the descent: time to go, arrival and fuel on arrival.
  std::string trip_line;
  // The site's answer to the flight filed last, shown as the result card.
  std::optional<FinishResult> result;
  // The flight's touchdowns, its scored landing and its profile; they stay after
  // filing until the next flight starts.
  TouchdownEvidence evidence;
  std::optional<Landing> landing;
  ProfileRecorder profile;
  // Where the flight went and the aircraft is, for the map; kept as long as the profile.
  MapTrackRecorder map_track;
  // The small always-on-top window: the phase, the figures and the buttons.
  bool compact = false;
  // Of the flight filed last; "Open flight report" shows while it is present.
  std::optional<std::string> report_url;
  // The lines of the "Log": the tracker's and the outcomes of the site calls.
  std::vector<std::string> log;
  LogRepeat log_repeat;
  // What the status strip tells of the flight: its waits and troubles.
  FlightWaits waits;
  // How the flight was flown (landing, block time, fuel), for the result card.
  std::string flown_summary;
  // The OFP the flight was planned with, its figures as flown so far, and after
  // filing the card's table of planned against flown.
  std::optional<Ofp> ofp;
  TrackTally tally;
  FlownFigures flown;
  std::vector<PlanRow> plan_rows;
};

}  // namespace pelmora
