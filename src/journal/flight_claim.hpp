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

// "Flight #12 is being tracked by another Pelmora (process 4711).", or, when the
// lock file itself is the trouble, "Flight #12 can't be claimed in the flight
// journal: its lock file can't be used (Permission denied)."
std::string flight_in_use_text(std::int32_t flight_id, const LockHeld& held);
// For a flight just opened, whose row can't be made under its claim: "Flight #12
// couldn't be claimed in the flight journal: another Pelmora (process 4711) holds
// its lock."
std::string new_flight_unclaimed_text(std::int32_t flight_id, const LockHeld& held);

}  // namespace pelmora
