// The stand-in's dataref table and its unit conversions, kept apart from the
// tracker's own table so that a mistake in one shows against the other.
#include "xplane/standin_datarefs.hpp"

#include <array>
#include <charconv>

namespace pelmora::tools {
namespace {

constexpr double metres_per_foot = 0.3048;
constexpr double metres_per_second_per_knot = 1852.0 / 3600.0;
constexpr double metres_per_second_per_fpm = metres_per_foot / 60.0;

using enum Quantity;

// clang-format off
constexpr std::array<StandinDataref, 28> table = {{
    {"sim/flightmodel/position/latitude",          "double",  "degrees",       false, false, Latitude},
    {"sim/flightmodel/position/longitude",         "double",  "degrees",       false, false, Longitude},
    {"sim/flightmodel/position/elevation",         "double",  "meters",        false, false, ElevationMsl},
    {"sim/flightmodel/position/y_agl",             "float",   "meters",        false, false, HeightAboveGround},
    {"sim/flightmodel/position/groundspeed",       "float",   "m/s",           false, false, GroundSpeed},
    {"sim/flightmodel/position/indicated_airspeed","float",   "kias",          true,  false, IndicatedAirspeed},
    {"sim/flightmodel/position/vh_ind_fpm",        "float",   "fpm",           true,  false, VerticalSpeedFpm},
    {"sim/flightmodel/position/vh_ind",            "float",   "meters/second", false, false, VerticalSpeedMps},
    {"sim/flightmodel/position/true_psi",          "float",   "degrees",       false, false, TrueHeading},
    {"sim/flightmodel/position/true_theta",        "float",   "degrees",       false, false, TruePitch},
    {"sim/flightmodel/position/psi",               "float",   "degrees",       true,  false, TrueHeading},
    {"sim/flightmodel/position/theta",             "float",   "degrees",       true,  false, TruePitch},
    {"sim/flightmodel/failures/onground_any",      "int",     "???",           true,  false, OnGroundAny},
    {"sim/flightmodel2/misc/gforce_normal",        "float",   "Gs",            false, false, LoadFactor},
    {"sim/flightmodel/forces/g_nrml",              "float",   "Gs",            false, false, LoadFactor},
    {"sim/flightmodel/weight/m_fuel_total",        "float",   "kgs",           false, false, FuelTotal},
    {"sim/time/sim_speed",                         "int",     "ratio",         true,  false, SimSpeed},
    {"sim/time/ground_speed",                      "int",     "ratio",         true,  false, GroundSpeedMultiplier},
    {"sim/flightmodel/failures/over_vne",          "int",     "",              true,  false, OverVne},
    {"sim/cockpit2/annunciators/stall_warning",    "int",     "boolean",       false, false, StallWarning},
    {"sim/flightmodel2/misc/has_crashed",          "int",     "boolean",       false, false, Crashed},
    {"sim/flightmodel/controls/parkbrake",         "float",   "ratio",         true,  false, ParkingBrake},
    {"sim/cockpit2/controls/parking_brake_ratio",  "float",   "ratio",         true,  true,  ParkingBrake},
    {"sim/time/paused",                            "int",     "boolean",       false, false, Paused},
    {"sim/time/is_in_replay",                      "int",     "boolean",       false, false, InReplay},
    {"sim/time/total_flight_time_sec",             "float",   "seconds",       true,  false, FlightTime},
    {"sim/aircraft/engine/acf_num_engines",        "int",     "",              true,  false, EngineCount},
    {"sim/flightmodel/engine/ENGN_running",        "int[16]", "boolean",       true,  false, EngineRunning, 16},
}};
// clang-format on

float flag(bool on) {
  return on ? 1.0f : 0.0f;
}

bool engine_on(const AircraftState& s, int element) {
  if (element >= s.engine_count) return false;
  if (element == 0 && s.first_engine_shut_down) return false;
  return s.engine_running;
}

}  // namespace

std::optional<DatarefElement> find_dataref(std::string_view request_path) {
  std::string_view path = request_path;
  std::optional<int> element;
  if (const auto open = path.find('['); open != std::string_view::npos && path.ends_with(']')) {
    const std::string_view digits = path.substr(open + 1, path.size() - open - 2);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || n < 0)
      return std::nullopt;
    element = n;
    path = path.substr(0, open);
  }
  for (const StandinDataref& d : table) {
    if (d.path != path) continue;
    if (!element) return DatarefElement{&d, 0};
    if (*element >= d.elements) return std::nullopt;
    return DatarefElement{&d, *element};
  }
  return std::nullopt;
}

float dataref_value(const DatarefElement& e, const AircraftState& s) {
  double v = 0.0;
  switch (e.dataref->quantity) {
    case Latitude: v = s.lat_deg; break;
    case Longitude: v = s.lon_deg; break;
    case ElevationMsl: v = s.alt_ft * metres_per_foot; break;
    case HeightAboveGround: v = s.agl_ft * metres_per_foot; break;
    case GroundSpeed: v = s.gs_kts * metres_per_second_per_knot; break;
    case IndicatedAirspeed: v = s.ias_kts; break;
    case VerticalSpeedFpm: v = s.vs_fpm; break;
    case VerticalSpeedMps: v = s.vs_fpm * metres_per_second_per_fpm; break;
    case TrueHeading: v = s.heading_deg; break;
    case TruePitch: v = s.pitch_deg; break;
    case OnGroundAny: return flag(s.on_ground);
    case LoadFactor: v = s.g; break;
    case FuelTotal: v = s.fuel_kg; break;
    case SimSpeed: return 1.0f;
    case GroundSpeedMultiplier: return 1.0f;
    case OverVne: return 0.0f;
    case StallWarning: return 0.0f;
    case Crashed: return 0.0f;
    case ParkingBrake: return flag(s.parking_brake);
    case Paused: return 0.0f;
    case InReplay: return flag(s.in_replay);
    case FlightTime: v = s.flight_time_s; break;
    case EngineCount: return static_cast<float>(s.engine_count);
    case EngineRunning: return flag(engine_on(s, e.element));
  }
  return static_cast<float>(v);
}

}  // namespace pelmora::tools
