// Which simulator the pilot wants read: stored as a short key, shown as a label.
#pragma once

#include <string_view>

namespace pelmora {

// The order is the index used by the desktop picker.
enum class SimChoice { Auto, Msfs, XPlane };

// Exactly "xplane" or "msfs"; anything else (other letter case too) is automatic.
SimChoice sim_choice_from_key(std::string_view key);
std::string_view sim_choice_key(SimChoice choice);
std::string_view sim_choice_label(SimChoice choice);

}  // namespace pelmora
