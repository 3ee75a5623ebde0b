// A journaled flight is tracked by one program at a time: two programs resuming
// the same flight would file it twice. The claim is a lock on a file beside the
// journal, held while the flight is tracked and dropped by the system when the
// program ends, a crash included.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "journal/journal.hpp"
#include "platform/file_lock.hpp"

namespace pelmora {

using FlightClaim = std::shared_ptr<FileLock>;

std::expected<FlightClaim, LockHeld> claim_flight(const Journal& journal, std::int64_t local_id);

// "Flight #12 is being tracked by another Pelmora (process 4711)."
std::string flight_in_use_text(std::int32_t flight_id, const LockHeld& held);

}  // namespace pelmora
