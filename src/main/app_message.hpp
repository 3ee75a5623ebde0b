// What background work hands back to the window: one outcome of a site call per
// message, delivered over the window's one channel and handled on the UI thread.
#pragma once

#include <expected>
#include <string>
#include <variant>

#include "api/records.hpp"

namespace pelmora {

// The record, or the site error's text for the pilot.
template <typename Record>
using JobOutcome = std::expected<Record, std::string>;

struct PilotLoaded {
  JobOutcome<PilotInfo> result;
};
struct AssignmentsLoaded {
  JobOutcome<AssignmentList> result;
};
struct FleetLoaded {
  JobOutcome<FleetList> result;
};
struct TravelDone {
  JobOutcome<TravelResult> result;
};

// The tracker's events join this variant as TrackerUpdate once the tracker exists.
using AppMessage = std::variant<PilotLoaded, AssignmentsLoaded, FleetLoaded, TravelDone>;

}  // namespace pelmora
