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
  std::string text = "Flight #" + std::to_string(flight_id) + " is being tracked by another Pelmora";
  if (held.pid) text += " (process " + std::to_string(*held.pid) + ")";
  return text + ".";
}

}  // namespace pelmora
