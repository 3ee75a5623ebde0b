// When the link reads the touchdown datarefs fast: low over the ground, where a
// landing or a take-off happens, and not while taxiing.
#pragma once

#include "sim/xplane/dataref_values.hpp"

namespace pelmora::xplane {

// Whether to read fast after these values, given whether it reads fast now. The
// bands between entering and leaving keep the rate from flapping around a threshold;
// without a height above the ground nothing changes.
bool wants_touchdown_reads(bool reading_fast, const DatarefValues& values);

}  // namespace pelmora::xplane
