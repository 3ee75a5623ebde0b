// The limits the rule figures count against, for the session that counts and for
// the front ends that warn while the pilot can still act.
#pragma once

namespace pelmora {

// The fastest simulation rate believed: no simulator runs a flight faster, so a
// larger rate (an endless one among them) is taken as this. The report still shows
// a rate above 1x for the site to judge, and the time skipped stays a count of
// hours rather than 68 years.
inline constexpr double highest_sim_rate = 1000.0;

// Indicated airspeed counted as too fast, and only below this altitude.
inline constexpr double speed_limit_kts = 255.0;
inline constexpr double speed_limit_below_ft = 10000.0;

}  // namespace pelmora
