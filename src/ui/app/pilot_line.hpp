// The sign-in status line.
#pragma once

#include <string>

#include "api/records.hpp"

namespace pelmora {

// "{display_name} · {airline} · {balance} Cr[ · at {icao}]".
std::string pilot_line_text(const PilotInfo& pilot);

}  // namespace pelmora
