// Track points from samples.
#include "session/position.hpp"

#include <cmath>

#include "core/numbers.hpp"

namespace pelmora {

namespace {
std::int32_t whole_degrees_0_359(double hdg) {
  std::int32_t h = to_i32_clamped(round_half_even(hdg)) % 360;
  return h < 0 ? h + 360 : h;
}
}  // namespace

Position make_position(const FlightSample& s, Phase phase) {
  Position p;
  p.t = to_i64_clamped(std::floor(s.t));
  p.lat = round_decimals(s.lat, 6);
  p.lon = round_decimals(s.lon, 6);
  p.alt_ft = to_i32_clamped(round_half_even(s.alt_ft));
  p.gs_kts = to_i32_clamped(round_half_even(s.gs_kts));
  p.ias_kts = to_i32_clamped(round_half_even(s.ias_kts));
  p.vs_fpm = to_i32_clamped(round_half_even(s.vs_fpm));
  p.hdg = whole_degrees_0_359(s.hdg);
  p.phase = std::string(phase_name(phase));
  p.on_ground = s.on_ground;
  return p;
}

}  // namespace pelmora
