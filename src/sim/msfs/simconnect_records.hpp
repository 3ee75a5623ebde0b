// The records the simulator hands back, read from raw bytes. Nothing is read past
// the end of what was delivered, whatever the record claims about itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace pelmora::simconnect {

struct ExceptionRecord {
  std::uint32_t exception = 0;
  // The call the simulator answers, as GetLastSentPacketID numbered it, and which
  // of its parameters it refused (from 1). Missing from a short record.
  std::optional<std::uint32_t> send_id;
  std::optional<std::uint32_t> index;
};
struct OpenRecord {};
struct QuitRecord {};
struct EventRecord {
  std::uint32_t event = 0;
  std::uint32_t data = 0;  // what the event carries: a state or flags
};
struct ObjectDataRecord {
  std::uint32_t request = 0;
  std::span<const std::byte> data_block;  // everything after the header, as long as stated
};

using Record = std::variant<ExceptionRecord, OpenRecord, QuitRecord, EventRecord, ObjectDataRecord>;

inline constexpr std::size_t record_header_size = 12;
inline constexpr std::size_t data_block_offset = 40;

// Nothing for records too short to read, and for kinds this program does not use.
// The usable length is the smaller of the delivered size and the size the record
// states at its start.
std::optional<Record> parse_record(std::span<const std::byte> delivered);

}  // namespace pelmora::simconnect
