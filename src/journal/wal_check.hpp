// Telling a log that was damaged from one that was merely cut short. SQLite reads
// a write-ahead log up to its first frame that doesn't check out and then forgets
// the rest, which after a power cut is right (the tail was never complete) but after
// damage in the middle silently drops what came after. A header that doesn't check
// out makes it forget the whole log; the frames after it carry enough to make the
// header again.
//
// The log is read a frame at a time, never whole: it can be gigabytes, most of
// them a hole of a sparse file, which is stepped over unread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace pelmora {

inline constexpr std::size_t wal_header_size = 32;

// Where a log's bytes come from.
struct WalSource {
  std::uint64_t size = 0;
  // Fills `into` with the bytes from `offset`; false when they couldn't be read.
  std::function<bool(std::uint64_t offset, std::span<char> into)> read;
  // The first place at or after `offset` that may hold something other than zeros;
  // without it every byte is read.
  std::function<std::uint64_t(std::uint64_t offset)> data_from;
};

struct WalCheck {
  // The log holds frames but its header doesn't check out.
  bool header_damaged = false;
  // A frame of the log's current generation fails its checksum and a later frame
  // of the same generation follows it.
  bool frames_damaged = false;
  // For a damaged header: a header made from the first frame's salts, whose
  // checksum that frame's own checksum confirms; with it in place SQLite reads the
  // log again. Nullopt when no header fits the first frame.
  std::optional<std::array<char, wal_header_size>> rebuilt_header;

  bool damaged() const { return header_damaged || frames_damaged; }
};

// `page_size` is the database's, when known: the first page size tried for a
// header that has lost its own. Frames of earlier generations (left behind when
// the log was restarted), a cut-short last frame and a log too short to hold a
// frame are no damage.
WalCheck check_wal(const WalSource& log, std::optional<std::uint32_t> page_size = std::nullopt);
WalCheck check_wal(std::string_view log, std::optional<std::uint32_t> page_size = std::nullopt);

// Whether check_wal finds any damage.
bool wal_damaged(std::string_view wal);

}  // namespace pelmora
