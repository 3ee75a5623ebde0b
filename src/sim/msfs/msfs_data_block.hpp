// The aircraft data block: a 256-byte title and 18 little-endian doubles, turned
// into the title text and a FlightSample.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "sim/flight_sample.hpp"

namespace pelmora {

struct MsfsDataBlock {
  std::string title;  // up to the first zero, invalid UTF-8 replaced, trimmed
  // In definition order: latitude, longitude, altitude, ground speed, indicated
  // airspeed, vertical speed, heading, pitch, G, on ground, fuel (pounds),
  // simulation rate, slew, overspeed, stall, parking brake, engine, touchdown
  // normal velocity (feet per second).
  std::array<double, 18> values{};
};

inline constexpr std::size_t msfs_title_size = 256;

// `block` must hold at least 400 bytes.
MsfsDataBlock decode_msfs_data_block(std::span<const std::byte> block);

// On the ground with a measured touchdown speed above 0.1 ft/s: that speed in
// feet per minute, negative downwards.
std::optional<double> msfs_touchdown_fpm(bool on_ground, double touchdown_velocity_fps);

FlightSample msfs_flight_sample(const MsfsDataBlock& block, double t, bool crashed);

}  // namespace pelmora
