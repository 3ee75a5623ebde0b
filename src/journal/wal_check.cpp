// Walking the frames of an SQLite write-ahead log with its own checksums, as the
// "WAL File Format" section of https://www.sqlite.org/fileformat2.html lays it out:
//
//   header, 32 bytes: magic 0x377f0682 (checksum words little-endian) or 0x377f0683
//     (big-endian), format version 3007000, page size, checkpoint sequence, salt-1,
//     salt-2, and a checksum over the first 24 bytes; the fields are big-endian.
//   frames: 24 bytes of header (page number, database size for a commit, salt-1,
//     salt-2, checksum) and one page. A frame counts when its salts are the
//     header's and its checksum is the one run over the header's first 24 bytes and
//     then the first 8 header bytes and the page of every frame up to it.
//
// The checksum is a pair of sums carried over pairs of words, each step adding a
// constant to a fixed linear map of the pair, so it can be run backwards: from the
// first frame's checksum back to what the header's sums must have been, which
// leaves the one field no frame repeats, the checkpoint sequence, to be solved.
#include "journal/wal_check.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmora {

namespace {

constexpr std::size_t frame_header_size = 24;
constexpr std::size_t checksummed_header = 24;
constexpr std::uint32_t magic_little = 0x377f0682;
constexpr std::uint32_t magic_big = 0x377f0683;
constexpr std::uint32_t format_version = 3007000;
constexpr std::uint32_t smallest_page = 512;
constexpr std::uint32_t largest_page = 65536;

std::uint32_t big_endian(const char* bytes) {
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::uint32_t little_endian(const char* bytes) {
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  return b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

void put_big_endian(char* bytes, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(x >> (24 - 8 * i));
}

void put_little_endian(char* bytes, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(x >> (8 * i));
}

bool valid_page_size(std::uint32_t size) {
  return size >= smallest_page && size <= largest_page && (size & (size - 1)) == 0;
}

struct Checksum {
  std::uint32_t s0 = 0;
  std::uint32_t s1 = 0;
  bool operator==(const Checksum&) const = default;
};

// The log's checksum over `bytes` (a multiple of 8), carried on from `sum`; the
// words are read in the order the log's magic number names.
Checksum carry(Checksum sum, std::span<const char> bytes, bool big) {
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const char* at = bytes.data() + i;
    const std::uint32_t x0 = big ? big_endian(at) : little_endian(at);
    const std::uint32_t x1 = big ? big_endian(at + 4) : little_endian(at + 4);
    sum.s0 += x0 + sum.s1;
    sum.s1 += x1 + sum.s0;
  }
  return sum;
}

// The sum `carry` started from to reach `sum` over `bytes`.
Checksum uncarry(Checksum sum, std::span<const char> bytes, bool big) {
  for (std::size_t i = bytes.size() / 8 * 8; i >= 8; i -= 8) {
    const char* at = bytes.data() + i - 8;
    const std::uint32_t x0 = big ? big_endian(at) : little_endian(at);
    const std::uint32_t x1 = big ? big_endian(at + 4) : little_endian(at + 4);
    sum.s1 -= x1 + sum.s0;
    sum.s0 -= x0 + sum.s1;
  }
  return sum;
}

Checksum stored_checksum(const char* at) {
  return {big_endian(at), big_endian(at + 4)};
}

// What frames are checked against: the header's salts and the sums its checksum
// starts the chain with.
struct Generation {
  bool big = false;
  std::uint32_t page_size = 0;
  std::uint32_t salt1 = 0;
  std::uint32_t salt2 = 0;
  Checksum start;
};

std::optional<Generation> read_header(const std::array<char, wal_header_size>& h) {
  const std::uint32_t magic = big_endian(h.data());
  if (magic != magic_little && magic != magic_big) return std::nullopt;
  const bool big = magic == magic_big;
  const std::uint32_t page_size = big_endian(h.data() + 8);
  if (big_endian(h.data() + 4) != format_version || !valid_page_size(page_size)) return std::nullopt;
  const Checksum sum = carry({}, std::span(h.data(), checksummed_header), big);
  if (!(sum == stored_checksum(h.data() + checksummed_header))) return std::nullopt;
  return Generation{big, page_size, big_endian(h.data() + 16), big_endian(h.data() + 20), sum};
}

class LogReader {
 public:
  explicit LogReader(const WalSource& log) : log_(log) {}
  std::uint64_t size() const { return log_.size; }
  // The `n` bytes at `offset`, in a buffer reused from call to call; null when
  // they aren't all there.
  const char* at(std::uint64_t offset, std::size_t n) {
    if (offset > log_.size || log_.size - offset < n) return nullptr;
    buffer_.resize(n);
    if (!log_.read(offset, buffer_)) return nullptr;
    return buffer_.data();
  }
  std::uint64_t data_from(std::uint64_t offset) const {
    return log_.data_from ? log_.data_from(offset) : offset;
  }

 private:
  const WalSource& log_;
  std::vector<char> buffer_;
};

// A header for the log's first frame, with the frame's salts and the page size and
// byte order given, if one exists whose checksum starts the chain that frame's
// checksum ends.
std::optional<std::array<char, wal_header_size>> header_for(LogReader& log, bool big,
                                                            std::uint32_t page_size) {
  const char* frame = log.at(wal_header_size, frame_header_size + page_size);
  if (!frame) return std::nullopt;
  Checksum start = stored_checksum(frame + 16);
  start = uncarry(start, std::span(frame + frame_header_size, page_size), big);
  start = uncarry(start, std::span(frame, 8), big);

  std::array<char, wal_header_size> h{};
  put_big_endian(h.data(), big ? magic_big : magic_little);
  put_big_endian(h.data() + 4, format_version);
  put_big_endian(h.data() + 8, page_size);
  for (int i = 0; i < 8; ++i) h[16 + i] = frame[8 + i];
  // The checkpoint sequence is the fourth word summed: it adds once to the first
  // sum (and twice to the second), so the first sum gives it and the second checks.
  const Checksum without = carry({}, std::span(h.data(), checksummed_header), big);
  const std::uint32_t sequence_word = start.s0 - without.s0;
  if (big) {
    put_big_endian(h.data() + 12, sequence_word);
  } else {
    put_little_endian(h.data() + 12, sequence_word);
  }
  if (!(carry({}, std::span(h.data(), checksummed_header), big) == start)) return std::nullopt;
  put_big_endian(h.data() + 24, start.s0);
  put_big_endian(h.data() + 28, start.s1);
  return h;
}

std::optional<std::array<char, wal_header_size>> rebuild_header(
    LogReader& log, const std::array<char, wal_header_size>& damaged,
    std::optional<std::uint32_t> page_size) {
  // The header's own page size may have survived, then the database's; then any.
  std::vector<std::uint32_t> sizes;
  const auto add = [&](std::uint32_t size) {
    if (valid_page_size(size) && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
      sizes.push_back(size);
  };
  add(big_endian(damaged.data() + 8));
  if (page_size) add(*page_size);
  for (std::uint32_t size = smallest_page; size <= largest_page; size *= 2) add(size);
  // SQLite writes the magic of the machine's own byte order, mostly little-endian.
  const std::uint32_t magic = big_endian(damaged.data());
  const bool big_first = magic == magic_big;
  for (std::uint32_t size : sizes) {
    for (bool big : {big_first, !big_first}) {
      if (auto h = header_for(log, big, size)) return h;
    }
  }
  return std::nullopt;
}

// The first frame at or after `at` whose header lies at least partly outside a hole.
std::uint64_t next_frame_with_data(LogReader& log, std::uint64_t at, std::uint64_t frame_size) {
  const std::uint64_t data = log.data_from(at);
  if (data < at + frame_header_size) return at;
  const std::uint64_t first = data - (frame_header_size - 1) - wal_header_size;
  return wal_header_size + (first + frame_size - 1) / frame_size * frame_size;
}

bool frames_damaged(LogReader& log, const Generation& g) {
  const std::uint64_t frame_size = frame_header_size + g.page_size;
  // A hole reads as zeros, which are no frame of this generation unless its salts
  // are zeros themselves.
  const bool holes_are_foreign = g.salt1 != 0 || g.salt2 != 0;
  Checksum sum = g.start;
  bool broken = false;
  for (std::uint64_t at = wal_header_size; at + frame_size <= log.size(); at += frame_size) {
    if (broken) {
      if (holes_are_foreign) {
        at = next_frame_with_data(log, at, frame_size);
        if (at + frame_size > log.size()) break;
      }
      const char* header = log.at(at, frame_header_size);
      if (!header) return false;
      if (big_endian(header + 8) == g.salt1 && big_endian(header + 12) == g.salt2) return true;
      continue;
    }
    const char* frame = log.at(at, frame_size);
    if (!frame) return false;
    // Past the current generation the rest is left from before a restart; a frame
    // of the current one can only follow it if bytes were changed.
    if (big_endian(frame + 8) != g.salt1 || big_endian(frame + 12) != g.salt2) {
      broken = true;
      continue;
    }
    sum = carry(sum, std::span(frame, 8), g.big);
    sum = carry(sum, std::span(frame + frame_header_size, g.page_size), g.big);
    if (!(sum == stored_checksum(frame + 16))) broken = true;
  }
  return false;
}

}  // namespace

WalCheck check_wal(const WalSource& source, std::optional<std::uint32_t> page_size) {
  WalCheck check;
  LogReader log(source);
  const char* bytes = log.at(0, wal_header_size);
  if (!bytes) return check;
  std::array<char, wal_header_size> header;
  std::copy(bytes, bytes + wal_header_size, header.begin());
  std::optional<Generation> generation = read_header(header);
  if (!generation) {
    // Too short for a frame of any page size: there is nothing to lose.
    if (log.size() < wal_header_size + frame_header_size + smallest_page) return check;
    check.header_damaged = true;
    check.rebuilt_header = rebuild_header(log, header, page_size);
    if (!check.rebuilt_header) return check;
    generation = read_header(*check.rebuilt_header);
    if (!generation) return check;
  }
  check.frames_damaged = frames_damaged(log, *generation);
  return check;
}

WalCheck check_wal(std::string_view log, std::optional<std::uint32_t> page_size) {
  const WalSource source{.size = log.size(),
                         .read =
                             [log](std::uint64_t offset, std::span<char> into) {
                               if (offset > log.size() || log.size() - offset < into.size()) return false;
                               std::copy_n(log.data() + offset, into.size(), into.data());
                               return true;
                             },
                         .data_from = {}};
  return check_wal(source, page_size);
}

bool wal_damaged(std::string_view wal) {
  return check_wal(wal).damaged();
}

}  // namespace pelmora
