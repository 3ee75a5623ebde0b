// The JSON form of a track point.
#include "api/position.hpp"

namespace pelmora {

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
