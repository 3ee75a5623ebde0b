// The session state a journaled flight carries on from.
#pragma once

#include <cstdint>

#include "journal/flight_recorder.hpp"
#include "journal/journal.hpp"
#include "session/session_state.hpp"

namespace pelmora {

// The journaled state, brought up to the last journaled point: the state is saved
// less often than the points, and the aircraft must carry on from where the track
// ends, not from where the state last saw it.
SessionState resumable_state(const JournaledFlight& flight);

// How the recorder goes on: rows in the track and how many of them the site has,
// the log's next line, and the last sample, where the downtime begins.
JournaledTrack journaled_track(const JournaledFlight& flight);

}  // namespace pelmora
