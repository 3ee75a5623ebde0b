// What background work hands back to the window: one outcome of a site call per
// message, one event of the running tracker, or a report the browser did not open,
// delivered over the window's one channel and handled on the UI thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "api/ofp.hpp"
#include "api/records.hpp"
#include "api/site_error.hpp"
#include "ui/model/tracking_model.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

// The record, or the site error's text for the pilot.
template <typename Record>
using JobOutcome = std::expected<Record, std::string>;

struct PilotLoaded {
  JobOutcome<PilotInfo> result;
};
// The pilot looked up again after a flight: only the pilot line follows it.
struct PilotRefreshed {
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

// The latest OFP of the SimBrief user, or why there is none.
struct OfpLoaded {
  JobOutcome<Ofp> result;
};

// One event of a tracker. `tracker` numbers the trackers of this window, so the end
// of an earlier flight that arrives late can't touch the flight running now.
struct TrackerUpdate {
  std::uint64_t tracker = 0;
  TrackerEvent event;
};

// The system's browser opener could not show the flight report at `url`.
struct ReportNotOpened {
  std::string url;
};

// The site's answer to cancelling a flight of the journal: none when it took it.
struct JournaledFlightCancelled {
  std::int64_t local_id = 0;
  std::int32_t flight_id = 0;
  std::optional<SiteError> error;
};

// The route's airports as the site knows them, for the distances of tracker
// `tracker`'s flight; an airport the site doesn't know or didn't answer for is none.
struct RouteFound {
  std::uint64_t tracker = 0;
  TrackedRoute route;
};

using AppMessage = std::variant<TrackerUpdate, PilotLoaded, PilotRefreshed, AssignmentsLoaded, FleetLoaded,
                                TravelDone, ReportNotOpened, JournaledFlightCancelled, RouteFound, OfpLoaded>;

}  // namespace pelmora
