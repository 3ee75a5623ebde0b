// Units and signs of the simulator's variables as the rest of the program wants them.
#include "sim/msfs/msfs_data_block.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/text.hpp"
#include "sim/msfs/little_endian.hpp"

namespace pelmora {

namespace {

namespace sc = simconnect;
using sc::Datum;

constexpr double kg_per_pound = 0.45359237;
constexpr double touchdown_threshold_fps = 0.1;

constexpr std::array<Datum, 4> engines = {Datum::engine_1, Datum::engine_2, Datum::engine_3, Datum::engine_4};

// NaN is not above anything, so a NaN flag reads as false; so does a refused one.
bool flag(std::optional<double> value) {
  return value && *value > 0.5;
}

std::string decode_title(std::span<const std::byte> field) {
  const auto end = std::find(field.begin(), field.end(), std::byte{0});
  const std::string_view raw(reinterpret_cast<const char*>(field.data()),
                             static_cast<std::size_t>(end - field.begin()));
  return trim(sanitize_utf8(raw));
}

}  // namespace

std::size_t AircraftLayout::block_size() const {
  std::size_t size = 0;
  for (const auto& entry : sc::aircraft_definition_entries) {
    if (accepted(entry.datum)) size += sc::size_of(entry);
  }
  return size;
}

std::optional<MsfsDataBlock> decode_msfs_data_block(std::span<const std::byte> block,
                                                    const AircraftLayout& layout) {
  if (block.size() < layout.block_size()) return std::nullopt;
  MsfsDataBlock decoded;
  std::size_t offset = 0;
  for (const auto& entry : sc::aircraft_definition_entries) {
    if (!layout.accepted(entry.datum)) continue;
    if (entry.data_type == sc::data_type_string256) {
      decoded.title = decode_title(block.subspan(offset, sc::title_size));
    } else {
      decoded.values[static_cast<std::size_t>(entry.datum)] = sc::read_f64_le(block, offset);
    }
    offset += sc::size_of(entry);
  }
  return decoded;
}

std::optional<double> msfs_touchdown_fpm(bool on_ground, double touchdown_velocity_fps) {
  if (!on_ground) return std::nullopt;
  const double speed_fps = std::abs(touchdown_velocity_fps);
  if (!(speed_fps > touchdown_threshold_fps)) return std::nullopt;
  return -60.0 * speed_fps;
}

bool msfs_engine_running(const MsfsDataBlock& block) {
  const auto count = block.value(Datum::engine_count);
  // An aircraft said to have none still gets its first engine read, as before.
  const double read =
      count && *count >= 1.0 ? std::min(*count, double(engines.size())) : double(engines.size());
  for (std::size_t i = 0; i < engines.size() && double(i) < read; ++i) {
    if (flag(block.value(engines[i]))) return true;
  }
  return false;
}

FlightSample msfs_flight_sample(const MsfsDataBlock& block, double t, bool crashed) {
  auto number = [&](Datum datum, double missing = 0.0) { return block.value(datum).value_or(missing); };
  FlightSample sample;
  sample.t = t;
  sample.lat = number(Datum::lat);
  sample.lon = number(Datum::lon);
  sample.alt_ft = number(Datum::alt_ft);
  sample.gs_kts = number(Datum::gs_kts);
  sample.ias_kts = number(Datum::ias_kts);
  sample.vs_fpm = number(Datum::vs_fpm);
  sample.hdg = number(Datum::hdg);
  sample.pitch = -number(Datum::pitch);  // the simulator counts nose down as positive
  sample.g = number(Datum::g, 1.0);
  sample.fuel_kg = number(Datum::fuel_lbs) * kg_per_pound;
  sample.sim_rate = number(Datum::sim_rate, 1.0);
  sample.on_ground = flag(block.value(Datum::on_ground));
  sample.slew = flag(block.value(Datum::slew));
  sample.overspeed = flag(block.value(Datum::overspeed));
  sample.stall = flag(block.value(Datum::stall));
  sample.crashed = crashed;
  sample.parking_brake = flag(block.value(Datum::parking_brake));
  sample.engine_running = msfs_engine_running(block);
  if (const auto velocity = block.value(Datum::touchdown_velocity_fps))
    sample.touchdown_fpm = msfs_touchdown_fpm(sample.on_ground, *velocity);
  return sample;
}

}  // namespace pelmora
