// Names of the hold points, as tests and the stand-ins' options spell them.
#include "xplane/hold_points.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace pelmora::tools {
namespace {

// Both lookups below walk this table, so a point needs one row and a spelling no other row has; a
// point without a row would be named "unknown" and could not be asked for.
constexpr std::array<std::pair<HoldPoint, std::string_view>, 5> names{{
    {HoldPoint::Parked, "parked"},
    {HoldPoint::Cruise, "cruise"},
    {HoldPoint::Final, "final"},
    {HoldPoint::Landed, "landed"},
    {HoldPoint::Arrived, "arrived"},
}};

}  // namespace

std::string_view hold_point_name(HoldPoint point) {
  for (const auto& [p, name] : names) {
    if (p == point) return name;
  }
  return "unknown";
}

std::optional<HoldPoint> hold_point_named(std::string_view name) {
  for (const auto& [point, n] : names) {
    if (n == name) return point;
  }
  return std::nullopt;
}

// An empty list gives an empty vector, not nullopt; "cruise,parked,cruise" gives Parked, Cruise.
std::optional<std::vector<HoldPoint>> hold_points_from(std::string_view list) {
  std::vector<HoldPoint> points;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto point = hold_point_named(list.substr(0, comma));
    if (!point) return std::nullopt;
    if (std::ranges::find(points, *point) == points.end()) points.push_back(*point);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
    // "parked," leaves nothing after its comma; without this check the loop would end and accept
    // it.
    if (list.empty()) return std::nullopt;
  }
  // Sorts by the enumerators' order, which follows the flight.
  std::ranges::sort(points);
  return points;
}

}  // namespace pelmora::tools
