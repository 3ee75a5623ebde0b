// The variables asked of the user's aircraft. The simulator sends back, in this
// order, those it accepted: a variable it refuses is missing from the data block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/msfs/simconnect_api.hpp"

namespace pelmora::simconnect {

// One name per row of the definition below, in its order.
enum class Datum : std::size_t {
  title,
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
  engine_count,
  engine_1,
  engine_2,
  engine_3,
  engine_4,
  touchdown_velocity_fps,
  count,
};

struct DefinitionEntry {
  Datum datum;
  const char* variable;
  const char* unit;  // null for the title, which has no unit
  std::uint32_t data_type;
};

inline constexpr std::size_t definition_size = static_cast<std::size_t>(Datum::count);
inline constexpr std::size_t title_size = 256;
inline constexpr std::size_t float_size = 8;

// Four engines: the index range both simulator versions accept for every aircraft;
// NUMBER OF ENGINES says how many of them the aircraft has.
inline constexpr std::array<DefinitionEntry, definition_size> aircraft_definition_entries = {{
    {Datum::title, "TITLE", nullptr, data_type_string256},
    {Datum::lat, "PLANE LATITUDE", "degrees", data_type_float64},
    {Datum::lon, "PLANE LONGITUDE", "degrees", data_type_float64},
    {Datum::alt_ft, "PLANE ALTITUDE", "feet", data_type_float64},
    {Datum::gs_kts, "GROUND VELOCITY", "knots", data_type_float64},
    {Datum::ias_kts, "AIRSPEED INDICATED", "knots", data_type_float64},
    {Datum::vs_fpm, "VERTICAL SPEED", "feet per minute", data_type_float64},
    {Datum::hdg, "PLANE HEADING DEGREES TRUE", "degrees", data_type_float64},
    {Datum::pitch, "PLANE PITCH DEGREES", "degrees", data_type_float64},
    {Datum::g, "G FORCE", "GForce", data_type_float64},
    {Datum::on_ground, "SIM ON GROUND", "bool", data_type_float64},
    {Datum::fuel_lbs, "FUEL TOTAL QUANTITY WEIGHT", "pounds", data_type_float64},
    {Datum::sim_rate, "SIMULATION RATE", "number", data_type_float64},
    {Datum::slew, "IS SLEW ACTIVE", "bool", data_type_float64},
    {Datum::overspeed, "OVERSPEED WARNING", "bool", data_type_float64},
    {Datum::stall, "STALL WARNING", "bool", data_type_float64},
    {Datum::parking_brake, "BRAKE PARKING POSITION", "bool", data_type_float64},
    {Datum::engine_count, "NUMBER OF ENGINES", "number", data_type_float64},
    {Datum::engine_1, "GENERAL ENG COMBUSTION:1", "bool", data_type_float64},
    {Datum::engine_2, "GENERAL ENG COMBUSTION:2", "bool", data_type_float64},
    {Datum::engine_3, "GENERAL ENG COMBUSTION:3", "bool", data_type_float64},
    {Datum::engine_4, "GENERAL ENG COMBUSTION:4", "bool", data_type_float64},
    {Datum::touchdown_velocity_fps, "PLANE TOUCHDOWN NORMAL VELOCITY", "feet per second", data_type_float64},
}};

constexpr bool rows_in_datum_order() {
  for (std::size_t i = 0; i < aircraft_definition_entries.size(); ++i) {
    if (static_cast<std::size_t>(aircraft_definition_entries[i].datum) != i) return false;
  }
  return true;
}
static_assert(rows_in_datum_order());

inline constexpr std::size_t size_of(const DefinitionEntry& entry) {
  return entry.data_type == data_type_string256 ? title_size : float_size;
}

}  // namespace pelmora::simconnect
