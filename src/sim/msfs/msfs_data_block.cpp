// Units and signs of the simulator's variables as the rest of the program wants them.
#include "sim/msfs/msfs_data_block.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/text.hpp"
#include "sim/msfs/little_endian.hpp"

namespace pelmora {

namespace {

constexpr double kg_per_pound = 0.45359237;
constexpr double touchdown_threshold_fps = 0.1;

enum Value : std::size_t {
  lat,
  lon,
  alt_ft,
  gs_kts,
  ias_kts,
  vs_fpm,
  hdg,
  pitch,
  g,
  on_ground,
  fuel_lbs,
  sim_rate,
  slew,
  overspeed,
  stall,
  parking_brake,
  engine_running,
  touchdown_velocity_fps,
};

// NaN is not above anything, so a NaN flag reads as false.
bool flag(double value) {
  return value > 0.5;
}

std::string decode_title(std::span<const std::byte> field) {
  const auto end = std::find(field.begin(), field.end(), std::byte{0});
  const std::string_view raw(reinterpret_cast<const char*>(field.data()),
                             static_cast<std::size_t>(end - field.begin()));
  return trim(sanitize_utf8(raw));
}

}  // namespace

MsfsDataBlock decode_msfs_data_block(std::span<const std::byte> block) {
  MsfsDataBlock decoded;
  decoded.title = decode_title(block.first(msfs_title_size));
  for (std::size_t i = 0; i < decoded.values.size(); ++i) {
    decoded.values[i] = simconnect::read_f64_le(block, msfs_title_size + 8 * i);
  }
  return decoded;
}

std::optional<double> msfs_touchdown_fpm(bool on_ground, double touchdown_velocity_fps) {
  if (!on_ground) return std::nullopt;
  const double speed_fps = std::abs(touchdown_velocity_fps);
  if (!(speed_fps > touchdown_threshold_fps)) return std::nullopt;
  return -60.0 * speed_fps;
}

FlightSample msfs_flight_sample(const MsfsDataBlock& block, double t, bool crashed) {
  const auto& v = block.values;
  FlightSample sample;
  sample.t = t;
  sample.lat = v[lat];
  sample.lon = v[lon];
  sample.alt_ft = v[alt_ft];
  sample.gs_kts = v[gs_kts];
  sample.ias_kts = v[ias_kts];
  sample.vs_fpm = v[vs_fpm];
  sample.hdg = v[hdg];
  sample.pitch = -v[pitch];  // the simulator counts nose down as positive
  sample.g = v[g];
  sample.fuel_kg = v[fuel_lbs] * kg_per_pound;
  sample.sim_rate = v[sim_rate];
  sample.on_ground = flag(v[on_ground]);
  sample.slew = flag(v[slew]);
  sample.overspeed = flag(v[overspeed]);
  sample.stall = flag(v[stall]);
  sample.crashed = crashed;
  sample.parking_brake = flag(v[parking_brake]);
  sample.engine_running = flag(v[engine_running]);
  sample.touchdown_fpm = msfs_touchdown_fpm(sample.on_ground, v[touchdown_velocity_fps]);
  return sample;
}

}  // namespace pelmora
