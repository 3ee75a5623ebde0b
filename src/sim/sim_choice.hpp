// Which simulator the pilot wants read: stored as a short key, shown as a label.
#pragma once

#include <string_view>

namespace pelmora {

// Each value has a row in the simulator table (sim/sim_table.hpp), whose order is
// the desktop picker's; the values' own order means nothing.
enum class SimChoice { Auto, Msfs, XPlane, MsfsBridge };

// Exactly a key of the table ("xplane", "msfs"); anything else (other letter case
// too) is automatic.
SimChoice sim_choice_from_key(std::string_view key);
std::string_view sim_choice_key(SimChoice choice);
std::string_view sim_choice_label(SimChoice choice);

}  // namespace pelmora
