// The aircraft data block: the accepted rows of the definition in its order (a
// 256-byte title, then little-endian doubles), turned into the title text and a
// FlightSample.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "sim/flight_sample.hpp"
#include "sim/msfs/data_definition.hpp"

namespace pelmora {

// Which rows of the definition the simulator accepted; the data block holds only those.
class AircraftLayout {
 public:
  void refuse(simconnect::Datum datum) { refused_[index(datum)] = true; }
  bool accepted(simconnect::Datum datum) const { return !refused_[index(datum)]; }
  std::size_t block_size() const;

 private:
  static std::size_t index(simconnect::Datum datum) { return static_cast<std::size_t>(datum); }
  std::array<bool, simconnect::definition_size> refused_{};
};

struct MsfsDataBlock {
  std::string title;  // up to the first zero, invalid UTF-8 replaced, trimmed; empty if refused
  // By row of the definition, in the simulator's units; empty where refused (and
  // for the title's row).
  std::array<std::optional<double>, simconnect::definition_size> values{};

  std::optional<double> value(simconnect::Datum datum) const {
    return values[static_cast<std::size_t>(datum)];
  }
};

// Nothing when the block is shorter than the layout says; bytes past it are
// ignored, as a record may be padded.
std::optional<MsfsDataBlock> decode_msfs_data_block(std::span<const std::byte> block,
                                                    const AircraftLayout& layout = {});

// On the ground with a measured touchdown speed above 0.1 ft/s: that speed in
// feet per minute, negative downwards.
std::optional<double> msfs_touchdown_fpm(bool on_ground, double touchdown_velocity_fps);

// Any engine the aircraft has is running. When the engine count is missing,
// every engine read counts.
bool msfs_engine_running(const MsfsDataBlock& block);

// A refused figure reads as X-Plane's not-yet-received datarefs do: 0, with G and
// the simulation rate at 1, flags false and no touchdown rate.
FlightSample msfs_flight_sample(const MsfsDataBlock& block, double t, bool crashed);

}  // namespace pelmora
