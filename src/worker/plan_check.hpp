// The check both front ends apply to a plan before a tracker may start.
#pragma once

#include <optional>
#include <string>

#include "api/records.hpp"

namespace pelmora {

// The text to show when the plan can't be flown; nullopt when it is fine.
std::optional<std::string> check_plan(const FlightPlan& plan);

}  // namespace pelmora
