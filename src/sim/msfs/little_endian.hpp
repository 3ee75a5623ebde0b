// Reading little-endian fields out of the simulator's byte records, whatever the
// byte order of this machine. Callers check the length first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmora::simconnect {

inline std::uint32_t read_u32_le(std::span<const std::byte> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::to_integer<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

inline double read_f64_le(std::span<const std::byte> bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= std::to_integer<std::uint64_t>(bytes[offset + i]) << (8 * i);
  return std::bit_cast<double>(value);
}

}  // namespace pelmora::simconnect
