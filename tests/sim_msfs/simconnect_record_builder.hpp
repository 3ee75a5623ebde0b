// Records as the simulator lays them out, built byte by byte, for what the tests
// hand the link by hand: greetings, goodbyes and records cut short or lying about
// their size. Data records come from the stand-in's own builder
// (standin_simvars.hpp), from what the link registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora::testing {

inline void put_u32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

// A record of `delivered` bytes stating `stated` (default: the delivered size) at its start.
inline std::vector<std::byte> record(std::uint32_t kind, std::size_t delivered,
                                     std::optional<std::uint32_t> stated = std::nullopt) {
  std::vector<std::byte> bytes(delivered);
  if (delivered >= 4) put_u32(bytes, 0, stated.value_or(static_cast<std::uint32_t>(delivered)));
  if (delivered >= 8) put_u32(bytes, 4, 4);
  if (delivered >= 12) put_u32(bytes, 8, kind);
  return bytes;
}

inline std::vector<std::byte> open_record() {
  return record(2, 12);
}
inline std::vector<std::byte> quit_record() {
  return record(3, 12);
}

// Of 24 bytes the exception names the call (send id) and its parameter; shorter
// ones carry the number only.
inline std::vector<std::byte> exception_record(std::uint32_t exception, std::size_t delivered = 24,
                                               std::uint32_t send_id = 0, std::uint32_t index = 0) {
  auto bytes = record(1, delivered);
  if (delivered >= 16) put_u32(bytes, 12, exception);
  if (delivered >= 20) put_u32(bytes, 16, send_id);
  if (delivered >= 24) put_u32(bytes, 20, index);
  return bytes;
}

inline std::vector<std::byte> event_record(std::uint32_t event, std::size_t delivered = 24,
                                           std::uint32_t data = 0) {
  auto bytes = record(4, delivered);
  if (delivered >= 20) put_u32(bytes, 16, event);
  if (delivered >= 24) put_u32(bytes, 20, data);
  return bytes;
}

}  // namespace pelmora::testing
