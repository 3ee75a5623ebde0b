// Building the link for one flight from the pilot's simulator choice.
#pragma once

#include <memory>
#include <string_view>

#include "sim/sim_link.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {

// "msfs" and "xplane" build that link; any other key builds the automatic choice,
// which runs an MSFS link and an X-Plane link side by side. The X-Plane link aims
// at the host and port of `settings`.
std::unique_ptr<SimLink> make_sim_link(std::string_view key, const LinkSettings& settings);

}  // namespace pelmora
