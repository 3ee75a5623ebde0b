// The session state a journaled flight carries on from.
#pragma once

#include <cstdint>

#include "journal/journal.hpp"
#include "session/session_state.hpp"

namespace pelmora {

// The journaled state, brought up to the last journaled point: the state is saved
// less often than the points, and the aircraft must carry on from where the track
// ends, not from where the state last saw it.
SessionState resumable_state(const JournaledFlight& flight);

// How the recorder numbers on: rows in the track, and how many of them the site has.
struct JournaledTrack {
  std::int64_t points = 0;
  std::int64_t sent = 0;
};
JournaledTrack journaled_track(const JournaledFlight& flight);

}  // namespace pelmora
