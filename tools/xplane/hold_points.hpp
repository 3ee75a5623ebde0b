// The named points of a scripted flight where a stand-in can hold it until the test
// that runs it lets it go on: a test looks at the program while the flight waits,
// instead of hoping to look at the right moment of a flight flown in real time.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace pelmora::tools {

enum class HoldPoint {
  Parked,   // at the stand, brake set, just before the pushback or taxi
  Cruise,   // level at the cruise height
  Final,    // descending towards the runway, well above the flare
  Landed,   // on the runway at the end of the rollout
  Arrived,  // parked at the arrival with the brake set
};

std::string_view hold_point_name(HoldPoint point);
std::optional<HoldPoint> hold_point_named(std::string_view name);
// "parked,cruise" in the flight's order, each once; nullopt for a name no point has.
std::optional<std::vector<HoldPoint>> hold_points_from(std::string_view list);

}  // namespace pelmora::tools
