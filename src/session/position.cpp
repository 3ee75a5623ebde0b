// Track points.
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

Json position_to_json(const Position& p) {
  // Filled in place: an initializer list copies every value, which triples the
  // cost of a report with a long track.
  Json j(Json::value_t::object);
  auto& o = j.get_ref<Json::object_t&>();
  o.emplace("t", p.t);
  o.emplace("lat", json_number(p.lat));
  o.emplace("lon", json_number(p.lon));
  o.emplace("alt_ft", p.alt_ft);
  o.emplace("gs_kts", p.gs_kts);
  o.emplace("ias_kts", p.ias_kts);
  o.emplace("vs_fpm", p.vs_fpm);
  o.emplace("hdg", p.hdg);
  o.emplace("phase", p.phase);
  o.emplace("on_ground", p.on_ground);
  return j;
}

}  // namespace pelmora
