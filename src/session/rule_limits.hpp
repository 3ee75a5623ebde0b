// The limits the rule figures count against, for the session that counts and for
// the front ends that warn while the pilot can still act.
#pragma once

namespace pelmora {

// Indicated airspeed counted as too fast, and only below this altitude.
inline constexpr double speed_limit_kts = 255.0;
inline constexpr double speed_limit_below_ft = 10000.0;

}  // namespace pelmora
