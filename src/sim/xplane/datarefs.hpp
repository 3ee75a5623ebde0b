// The datarefs the X-Plane link subscribes to. A dataref's slot is its place in the
// table; the index sent with its request (and returned with each of its values) is
// the run's random base plus the slot, so a program elsewhere cannot guess it.
//
// Checked against X-Plane 12's DataRefs.txt (Resources/plugins/DataRefs.txt, as
// published with X-Plane 12.1); docs/simulators.md lists each one with
// its type, unit and source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelmora::xplane {

namespace dataref {
inline constexpr std::int32_t latitude = 0;
inline constexpr std::int32_t longitude = 1;
inline constexpr std::int32_t elevation_m = 2;
inline constexpr std::int32_t groundspeed_mps = 3;
inline constexpr std::int32_t indicated_airspeed = 4;
inline constexpr std::int32_t vh_ind_fpm = 5;
inline constexpr std::int32_t true_psi = 6;
inline constexpr std::int32_t true_theta = 7;
inline constexpr std::int32_t onground_any = 8;
inline constexpr std::int32_t gforce_normal = 9;
inline constexpr std::int32_t m_fuel_total = 10;
inline constexpr std::int32_t sim_speed = 11;
inline constexpr std::int32_t ground_speed_multiplier = 12;
inline constexpr std::int32_t over_vne = 13;
inline constexpr std::int32_t stall_warning = 14;
inline constexpr std::int32_t has_crashed = 15;
inline constexpr std::int32_t parkbrake = 16;
inline constexpr std::int32_t paused = 17;
inline constexpr std::int32_t num_engines = 18;
inline constexpr std::int32_t y_agl_m = 19;
inline constexpr std::int32_t is_in_replay = 20;
inline constexpr std::int32_t total_flight_time_s = 21;
// ENGN_running is int[16] in X-Plane 12 (int[8] in 11): one slot per element; an
// element beyond the simulator's array is simply never answered
inline constexpr std::int32_t first_engine_running = 22;
inline constexpr std::int32_t engine_slots = 16;
}  // namespace dataref

struct Dataref {
  std::string_view path;
  // read fast near the ground, where the touchdown is decided
  bool touchdown = false;
};

inline constexpr std::array<Dataref, 38> datarefs = {{
    {"sim/flightmodel/position/latitude"},
    {"sim/flightmodel/position/longitude"},
    {"sim/flightmodel/position/elevation", true},
    {"sim/flightmodel/position/groundspeed"},
    {"sim/flightmodel/position/indicated_airspeed"},
    {"sim/flightmodel/position/vh_ind_fpm", true},
    {"sim/flightmodel/position/true_psi"},
    {"sim/flightmodel/position/true_theta", true},
    {"sim/flightmodel/failures/onground_any", true},
    {"sim/flightmodel2/misc/gforce_normal", true},
    {"sim/flightmodel/weight/m_fuel_total"},
    {"sim/time/sim_speed"},
    {"sim/time/ground_speed"},
    {"sim/flightmodel/failures/over_vne"},
    {"sim/cockpit2/annunciators/stall_warning"},
    {"sim/flightmodel2/misc/has_crashed"},
    {"sim/flightmodel/controls/parkbrake"},
    {"sim/time/paused"},
    {"sim/aircraft/engine/acf_num_engines"},
    {"sim/flightmodel/position/y_agl", true},
    {"sim/time/is_in_replay"},
    {"sim/time/total_flight_time_sec"},
    {"sim/flightmodel/engine/ENGN_running[0]"},
    {"sim/flightmodel/engine/ENGN_running[1]"},
    {"sim/flightmodel/engine/ENGN_running[2]"},
    {"sim/flightmodel/engine/ENGN_running[3]"},
    {"sim/flightmodel/engine/ENGN_running[4]"},
    {"sim/flightmodel/engine/ENGN_running[5]"},
    {"sim/flightmodel/engine/ENGN_running[6]"},
    {"sim/flightmodel/engine/ENGN_running[7]"},
    {"sim/flightmodel/engine/ENGN_running[8]"},
    {"sim/flightmodel/engine/ENGN_running[9]"},
    {"sim/flightmodel/engine/ENGN_running[10]"},
    {"sim/flightmodel/engine/ENGN_running[11]"},
    {"sim/flightmodel/engine/ENGN_running[12]"},
    {"sim/flightmodel/engine/ENGN_running[13]"},
    {"sim/flightmodel/engine/ENGN_running[14]"},
    {"sim/flightmodel/engine/ENGN_running[15]"},
}};

inline constexpr std::size_t dataref_count = datarefs.size();
// the slots before the engine elements
inline constexpr std::size_t scalar_dataref_count = dataref::first_engine_running;

static_assert(dataref::first_engine_running + dataref::engine_slots == dataref_count);

}  // namespace pelmora::xplane
