// The texts of the "Now" box and the log lines of the tracking panel.
#pragma once

#include <string>
#include <string_view>

#include "api/records.hpp"
#include "session/phase.hpp"
#include "ui/model/tracking_model.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

// The phase in capitals: "TAXI IN".
std::string phase_headline(Phase phase);

// The monospace figures: altitude, speeds and vertical speed right-aligned in nine
// characters, then the landing, the rule warnings and the away warning when present.
std::string figures_text(const FlightProgress& progress);

// Beside the figures, in the same columns: block time running (h:mm), the
// great-circle distances from the departure and to the arrival airport, the true
// heading and the fuel used since block off; "–" for what isn't known yet.
std::string trip_figures_text(const FlightProgress& progress, const TrackedRoute& route);

// "APPROVED · 1,234 Cr (incl. 250 bonus)" or "NOT APPROVED".
std::string filed_result_text(const FinishResult& result);

inline constexpr std::string_view start_tip_text =
    "Tip: pick a fleet aircraft so the plane moves with you and builds hours.";
inline constexpr std::string_view couldnt_start_title = "Couldn't start the flight";
inline constexpr std::string_view couldnt_resume_title = "Couldn't resume the flight";
// A tracker that ended without filing, cancelling or failing to start: the
// simulator link went away under it.
inline constexpr std::string_view tracker_stopped_text =
    "Tracking stopped: the simulator link closed. The flight is still open on the website.";

}  // namespace pelmora
