// Building the link for one flight from the pilot's simulator choice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/sim_link.hpp"

namespace pelmora {

// "msfs" and "xplane" build that link; any other key builds the automatic choice,
// which runs an MSFS link and an X-Plane link (aimed at `host`:`port`) side by side.
std::unique_ptr<SimLink> make_sim_link(std::string_view key, std::string host, std::uint16_t port);

}  // namespace pelmora
