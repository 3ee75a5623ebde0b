// Records as the simulator lays them out, built byte by byte: for the tests and
// for the stand-in library's scripted flight, which has no test framework.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::testing {

inline void put_u32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

inline void put_f64(std::vector<std::byte>& bytes, std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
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

inline std::vector<std::byte> exception_record(std::uint32_t exception, std::size_t delivered = 16) {
  auto bytes = record(1, delivered);
  if (delivered >= 16) put_u32(bytes, 12, exception);
  return bytes;
}

inline std::vector<std::byte> event_record(std::uint32_t event, std::size_t delivered = 24) {
  auto bytes = record(4, delivered);
  if (delivered >= 20) put_u32(bytes, 16, event);
  return bytes;
}

// What the aircraft reports, in the units the simulator uses.
struct AircraftData {
  std::string title = "Cessna 172";  // raw bytes; 256 or more fill the field without a zero
  double lat = 0.0;
  double lon = 0.0;
  double alt_ft = 0.0;
  double gs_kts = 0.0;
  double ias_kts = 0.0;
  double vs_fpm = 0.0;
  double hdg = 0.0;
  double pitch_deg = 0.0;  // nose down positive, as the simulator counts
  double g = 1.0;
  double on_ground = 0.0;
  double fuel_lbs = 0.0;
  double sim_rate = 1.0;
  double slew = 0.0;
  double overspeed = 0.0;
  double stall = 0.0;
  double parking_brake = 0.0;
  double engine = 0.0;
  double touchdown_velocity_fps = 0.0;
};

inline std::vector<std::byte> data_block(const AircraftData& data) {
  std::vector<std::byte> block(400);
  for (std::size_t i = 0; i < data.title.size() && i < 256; ++i)
    block[i] = static_cast<std::byte>(data.title[i]);
  const std::array<double, 18> values = {
      data.lat,  data.lon,       data.alt_ft, data.gs_kts,        data.ias_kts,  data.vs_fpm,
      data.hdg,  data.pitch_deg, data.g,      data.on_ground,     data.fuel_lbs, data.sim_rate,
      data.slew, data.overspeed, data.stall,  data.parking_brake, data.engine,   data.touchdown_velocity_fps};
  for (std::size_t i = 0; i < values.size(); ++i) put_f64(block, 256 + 8 * i, values[i]);
  return block;
}

// An object data record: the data block at offset 40, cut to `delivered` bytes.
inline std::vector<std::byte> data_record(const AircraftData& data, std::uint32_t request = 0,
                                          std::size_t delivered = 440,
                                          std::optional<std::uint32_t> stated = std::nullopt) {
  auto full = record(8, 440, stated.value_or(static_cast<std::uint32_t>(delivered)));
  put_u32(full, 12, request);
  const auto block = data_block(data);
  std::copy(block.begin(), block.end(), full.begin() + 40);
  full.resize(delivered);
  return full;
}

}  // namespace pelmora::testing
