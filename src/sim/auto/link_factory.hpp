// Building the link for one flight from the pilot's simulator choice.
#pragma once

#include <memory>
#include <string_view>

#include "sim/sim_link.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {

// A key of the simulator table ("msfs", "xplane") builds that row's link; any other
// key builds the automatic choice, which runs the links of the other rows side by
// side. Each link takes from `settings` what it reads (X-Plane: host and port).
std::unique_ptr<SimLink> make_sim_link(std::string_view key, const LinkSettings& settings);

}  // namespace pelmora
