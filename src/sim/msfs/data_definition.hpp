// The variables asked of the user's aircraft. Their order fixes the layout of
// the data block the simulator sends back.
#pragma once

#include <array>
#include <cstdint>

#include "sim/msfs/simconnect_api.hpp"

namespace pelmora::simconnect {

struct DefinitionEntry {
  const char* variable;
  const char* unit;  // null for the title, which has no unit
  std::uint32_t data_type;
};

inline constexpr std::array<DefinitionEntry, 19> aircraft_definition_entries = {{
    {"TITLE", nullptr, data_type_string256},
    {"PLANE LATITUDE", "degrees", data_type_float64},
    {"PLANE LONGITUDE", "degrees", data_type_float64},
    {"PLANE ALTITUDE", "feet", data_type_float64},
    {"GROUND VELOCITY", "knots", data_type_float64},
    {"AIRSPEED INDICATED", "knots", data_type_float64},
    {"VERTICAL SPEED", "feet per minute", data_type_float64},
    {"PLANE HEADING DEGREES TRUE", "degrees", data_type_float64},
    {"PLANE PITCH DEGREES", "degrees", data_type_float64},
    {"G FORCE", "GForce", data_type_float64},
    {"SIM ON GROUND", "bool", data_type_float64},
    {"FUEL TOTAL QUANTITY WEIGHT", "pounds", data_type_float64},
    {"SIMULATION RATE", "number", data_type_float64},
    {"IS SLEW ACTIVE", "bool", data_type_float64},
    {"OVERSPEED WARNING", "bool", data_type_float64},
    {"STALL WARNING", "bool", data_type_float64},
    {"BRAKE PARKING POSITION", "bool", data_type_float64},
    {"GENERAL ENG COMBUSTION:1", "bool", data_type_float64},
    {"PLANE TOUCHDOWN NORMAL VELOCITY", "feet per second", data_type_float64},
}};

}  // namespace pelmora::simconnect
