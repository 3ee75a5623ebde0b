// Record kinds and the least size each must have before its fields are read.
#include "sim/msfs/simconnect_records.hpp"

#include <algorithm>

#include "sim/msfs/little_endian.hpp"

namespace pelmora::simconnect {

namespace {

constexpr std::uint32_t kind_exception = 1;
constexpr std::uint32_t kind_open = 2;
constexpr std::uint32_t kind_quit = 3;
constexpr std::uint32_t kind_event = 4;
constexpr std::uint32_t kind_object_data = 8;

constexpr std::size_t exception_min_size = 16;
constexpr std::size_t exception_full_size = 24;
constexpr std::size_t event_min_size = 24;

ExceptionRecord exception_from(std::span<const std::byte> record) {
  ExceptionRecord exception;
  exception.exception = read_u32_le(record, 12);
  if (record.size() >= exception_full_size) {
    exception.send_id = read_u32_le(record, 16);
    exception.index = read_u32_le(record, 20);
  }
  return exception;
}

}  // namespace

std::optional<Record> parse_record(std::span<const std::byte> delivered) {
  if (delivered.size() < record_header_size) return std::nullopt;
  const std::size_t stated = read_u32_le(delivered, 0);
  const auto record = delivered.first(std::min(delivered.size(), stated));
  if (record.size() < record_header_size) return std::nullopt;

  switch (read_u32_le(record, 8)) {
    case kind_exception:
      if (record.size() < exception_min_size) return std::nullopt;
      return exception_from(record);
    case kind_open: return OpenRecord{};
    case kind_quit: return QuitRecord{};
    case kind_event:
      if (record.size() < event_min_size) return std::nullopt;
      return EventRecord{read_u32_le(record, 16), read_u32_le(record, 20)};
    case kind_object_data:
      if (record.size() < data_block_offset) return std::nullopt;
      return ObjectDataRecord{read_u32_le(record, 12), record.subspan(data_block_offset)};
    default: return std::nullopt;
  }
}

}  // namespace pelmora::simconnect
