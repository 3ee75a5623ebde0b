// Walking the frames of an SQLite write-ahead log with its own checksums: a 32-byte
// header, then frames of a 24-byte header and one page each. See the "WAL File
// Format" section of https://www.sqlite.org/fileformat2.html.
#include "journal/wal_check.hpp"

#include <cstddef>
#include <cstdint>

namespace pelmora {

namespace {

constexpr std::size_t header_size = 32;
constexpr std::size_t frame_header_size = 24;
constexpr std::uint32_t magic_little = 0x377f0682;
constexpr std::uint32_t magic_big = 0x377f0683;

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at) {
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

struct Checksum {
  std::uint32_t s0 = 0;
  std::uint32_t s1 = 0;
  bool operator==(const Checksum&) const = default;
};

// The log's checksum over `bytes` (a multiple of 8), carried on from `sum`; the
// words are read in the order the log's magic number names.
Checksum carry(Checksum sum, std::string_view bytes, bool big) {
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t x0 = big ? big_endian(bytes, i) : little_endian(bytes, i);
    const std::uint32_t x1 = big ? big_endian(bytes, i + 4) : little_endian(bytes, i + 4);
    sum.s0 += x0 + sum.s1;
    sum.s1 += x1 + sum.s0;
  }
  return sum;
}

}  // namespace

bool wal_damaged(std::string_view wal) {
  if (wal.size() < header_size) return false;
  const std::uint32_t magic = big_endian(wal, 0);
  if (magic != magic_little && magic != magic_big) return false;
  const bool big = magic == magic_big;
  const std::uint32_t page_size = big_endian(wal, 8);
  // A page size SQLite can't have: not a log this check can read.
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return false;
  const std::uint32_t salt1 = big_endian(wal, 16);
  const std::uint32_t salt2 = big_endian(wal, 20);
  Checksum sum = carry({}, wal.substr(0, 24), big);
  if (!(sum == Checksum{big_endian(wal, 24), big_endian(wal, 28)})) return false;

  const std::size_t frame_size = frame_header_size + page_size;
  bool broken = false;
  for (std::size_t at = header_size; at + frame_size <= wal.size(); at += frame_size) {
    const bool this_generation = big_endian(wal, at + 8) == salt1 && big_endian(wal, at + 12) == salt2;
    if (broken) {
      if (this_generation) return true;
      continue;
    }
    // Past the current generation the rest is left from before a restart; a frame
    // of the current one can only follow it if bytes were changed.
    if (!this_generation) {
      broken = true;
      continue;
    }
    sum = carry(sum, wal.substr(at, 8), big);
    sum = carry(sum, wal.substr(at + frame_header_size, page_size), big);
    if (!(sum == Checksum{big_endian(wal, at + 16), big_endian(wal, at + 20)})) broken = true;
  }
  return false;
}

}  // namespace pelmora
