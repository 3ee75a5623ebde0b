// Claims on journaled flights: one lock file per flight beside the journal.
#include "journal/flight_claim.hpp"

namespace pelmora {

std::expected<FlightClaim, LockHeld> claim_flight(const Journal& journal, std::int64_t local_id) {
  std::filesystem::path file = journal.file();
  file += ".lock-" + std::to_string(local_id);
  auto lock = FileLock::take(file);
  if (!lock) return std::unexpected(lock.error());
  return std::make_shared<FileLock>(std::move(*lock));
}

std::string flight_in_use_text(std::int32_t flight_id, const LockHeld& held) {
  if (held.problem) {
    return "Flight #" + std::to_string(flight_id) +
           " can't be claimed in the flight journal: its lock file " + "can't be used (" + *held.problem +
           ").";
  }
  std::string text = "Flight #" + std::to_string(flight_id) + " is being tracked by another Pelmora";
  if (held.pid) text += " (process " + std::to_string(*held.pid) + ")";
  return text + ".";
}

std::string new_flight_unclaimed_text(std::int32_t flight_id, const LockHeld& held) {
  std::string text = "Flight #" + std::to_string(flight_id) + " couldn't be claimed in the flight journal: ";
  if (held.problem) return text + "its lock file can't be used (" + *held.problem + ").";
  text += "another Pelmora";
  if (held.pid) text += " (process " + std::to_string(*held.pid) + ")";
  return text + " holds its lock.";
}

}  // namespace pelmora
