// The X-Plane stand-in's own dataref table: what X-Plane publishes for the datarefs
// a flight tracker may ask for, written from X-Plane 12's DataRefs.txt, and the
// value each one takes for an aircraft state, in the dataref's own unit.
//
// Source: X-Plane 12.1 Resources/plugins/DataRefs.txt (as published in the X-Plane
// install and mirrored at https://github.com/alx0408/XP12-LUA/blob/main/DataRefs.txt);
// ENGN_running is int[8] in X-Plane 11's list. Columns: path, type, writable, unit,
// and "REPLACED" where the list marks a dataref replaced.
#pragma once

#include <optional>
#include <string_view>

#include "xplane/flight_script.hpp"

namespace pelmora::tools {

// What a dataref measures, for working out its value.
enum class Quantity {
  Latitude,
  Longitude,
  ElevationMsl,
  HeightAboveGround,
  GroundSpeed,
  IndicatedAirspeed,
  VerticalSpeedFpm,
  VerticalSpeedMps,
  TrueHeading,
  TruePitch,
  OnGroundAny,
  LoadFactor,
  FuelTotal,
  SimSpeed,
  GroundSpeedMultiplier,
  OverVne,
  StallWarning,
  Crashed,
  ParkingBrake,
  Paused,
  InReplay,
  FlightTime,
  EngineCount,
  EngineRunning,
};

struct StandinDataref {
  std::string_view path;
  std::string_view type;  // as the list writes it: "int", "float", "double", "int[16]"
  std::string_view unit;
  bool writable = false;
  bool replaced = false;
  Quantity quantity = Quantity::Latitude;
  int elements = 0;  // 0 for a single value
};

// One subscribable value: a dataref, or one element of an array dataref.
struct DatarefElement {
  const StandinDataref* dataref = nullptr;
  int element = 0;
};

// Looks up "path" or "path[n]"; nothing for a path the table lacks, an element of
// a single value, or an element beyond the array.
std::optional<DatarefElement> find_dataref(std::string_view request_path);

// The value of `element` for the aircraft in `state`: metres, metres per second,
// kilograms, degrees, feet per minute, 0 or 1 for flags, as the list gives them.
float dataref_value(const DatarefElement& element, const AircraftState& state);

}  // namespace pelmora::tools
