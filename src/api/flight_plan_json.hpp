// The stored JSON form of a FlightPlan (the settings file's "LastPlan").
#pragma once

#include <optional>

#include "api/records.hpp"
#include "core/json.hpp"

namespace pelmora {

// Keys are exactly the field names, in field order; absent optionals are null.
nlohmann::ordered_json flight_plan_to_json(const FlightPlan& plan);

// Strict reading: every present key must have exactly its JSON type (integers in
// the signed 32-bit range, null only for the optional fields); unknown keys are
// ignored and missing ones take their defaults. nullopt when anything is off.
std::optional<FlightPlan> flight_plan_from_json(const nlohmann::ordered_json& value);
std::optional<FlightPlan> flight_plan_from_json(const Json& value);

}  // namespace pelmora
