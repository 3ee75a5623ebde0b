// Telling a log that was damaged from one that was merely cut short. SQLite reads
// a write-ahead log up to its first frame that doesn't check out and then forgets
// the rest, which after a power cut is right (the tail was never complete) but after
// damage in the middle silently drops what came after.
#pragma once

#include <string_view>

namespace pelmora {

// True when a frame of the log's current generation fails its checksum and a later
// frame of the same generation follows it: bytes were changed inside the log, not
// lost at its end. Frames of earlier generations (left behind when the log was
// restarted) and a cut-short last frame are no damage.
bool wal_damaged(std::string_view wal);

}  // namespace pelmora
