// The datarefs the X-Plane link subscribes to. A dataref's position in the table is
// the index sent with its request and returned with each of its values.
#pragma once

#include <array>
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
inline constexpr std::int32_t parking_brake_ratio = 16;
inline constexpr std::int32_t engine_running = 17;
inline constexpr std::int32_t paused = 18;
}  // namespace dataref

inline constexpr std::array<std::string_view, 19> dataref_paths = {
    "sim/flightmodel/position/latitude",
    "sim/flightmodel/position/longitude",
    "sim/flightmodel/position/elevation",
    "sim/flightmodel/position/groundspeed",
    "sim/flightmodel/position/indicated_airspeed",
    "sim/flightmodel/position/vh_ind_fpm",
    "sim/flightmodel/position/true_psi",
    "sim/flightmodel/position/true_theta",
    "sim/flightmodel/failures/onground_any",
    "sim/flightmodel2/misc/gforce_normal",
    "sim/flightmodel/weight/m_fuel_total",
    "sim/time/sim_speed",
    "sim/time/ground_speed",
    "sim/flightmodel/failures/over_vne",
    "sim/cockpit2/annunciators/stall_warning",
    "sim/flightmodel2/misc/has_crashed",
    "sim/cockpit2/controls/parking_brake_ratio",
    "sim/flightmodel/engine/ENGN_running[0]",
    "sim/time/paused",
};

inline constexpr std::size_t dataref_count = dataref_paths.size();

}  // namespace pelmora::xplane
