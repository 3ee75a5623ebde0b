// What a front end and a running tracker say to each other.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "api/records.hpp"
#include "api/site_error.hpp"
#include "session/discontinuity.hpp"
#include "session/landing.hpp"
#include "session/phase.hpp"
#include "session/rule_counters.hpp"
#include "session/touchdown_evidence.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

enum class TrackerCommand { FileReport, Cancel, Quit };

// The snapshot the front end shows after a sample.
struct FlightProgress {
  FlightSample sample;
  std::optional<Landing> landing;
  std::optional<std::string> away_from;
  RuleCounters counters;
  Phase phase = Phase::Boarding;
  // For the block time running and the fuel used so far.
  std::optional<double> block_off;
  std::optional<double> fuel_at_block_off;
  // Once parked: the block time stops here, whenever the report goes.
  std::optional<double> block_on;
  // The aircraft came back where the flight didn't take it: only the pilot files it.
  std::optional<Discontinuity> discontinuity;
  // A filing went out with this sample (or waits for the upload in flight); its
  // Filed event follows once the site has answered.
  bool filing = false;
};

namespace tracker_event {
struct Log {
  std::string text;
};
struct SimStatus {
  std::string text;
  // The link couldn't start (StatusMessage::problem).
  bool problem = false;
};
struct AircraftTitle {
  std::string text;
};
struct Progress {
  FlightProgress progress;
};
struct DepartureWarning {
  std::string text;
};
struct Started {
  std::int32_t flight_id = 0;
};
struct StartFailed {
  SiteError error;
};
struct Filed {
  SiteResult<FinishResult> result;
  // The block times the report carried, after a success.
  std::optional<double> block_off{};
  std::optional<double> block_on{};
};
// A filing was refused and the tracker files again on its own after `wait_s` of
// sample time (the simulator's clock, so a paused simulator holds it).
struct FilingWait {
  double wait_s = 0.0;
};
// The flight journal couldn't be written; the flight goes on.
struct JournalProblem {
  std::string text;
};
// The site answered that it doesn't know the flight (HTTP 404) to an upload or a
// filing, or, asked about a resumed flight, that it no longer takes anything for
// it: nothing more can go up for it, and the tracker ends. `text` says so to the
// pilot.
struct FlightLost {
  std::int32_t flight_id = 0;
  std::string text;
};
// The site took the track's last batch, or didn't: a front end can tell an
// outage that lasts from a single failed upload.
struct SiteAnswer {
  bool accepted = false;
};
// The wheels touched the runway, or the samples after a touchdown are complete:
// everything recorded about the flight's touchdowns so far.
struct Touchdowns {
  TouchdownEvidence evidence;
};
// No sample has come for a while (the tracker's own clock): first after a few
// seconds, then, unless the simulator holds the aircraft (paused, in its menus),
// once more after a minute, when the simulator is taken for lost. The next
// sample ends the silence.
struct SimSilence {
  // Sample time (UNIX seconds) of the last sample, and the simulator that sent it.
  double last_sample_t = 0.0;
  std::string sim_name;
  bool lost = false;
};
struct Cancelled {};
struct Ended {};
}  // namespace tracker_event

using TrackerEvent =
    std::variant<tracker_event::Log, tracker_event::SimStatus, tracker_event::AircraftTitle,
                 tracker_event::Progress, tracker_event::DepartureWarning, tracker_event::Started,
                 tracker_event::StartFailed, tracker_event::Filed, tracker_event::FilingWait,
                 tracker_event::JournalProblem, tracker_event::FlightLost, tracker_event::SiteAnswer,
                 tracker_event::Touchdowns, tracker_event::SimSilence, tracker_event::Cancelled,
                 tracker_event::Ended>;

// Called on the tracker thread, once per event, in order.
using EventSink = std::function<void(TrackerEvent)>;

}  // namespace pelmora
