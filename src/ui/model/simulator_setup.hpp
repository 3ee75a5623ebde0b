// The group "Simulator" as state: which simulator to read, where X-Plane and the
// MSFS bridge run.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim_choice.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {

struct SimulatorSetup {
  SimChoice sim_choice = SimChoice::Auto;
  std::string xplane_host;
  // Always a port a link can use: the field takes 1 to 65535 only.
  std::uint16_t xplane_port = default_xplane_port;
  std::string bridge_host{default_bridge_host};
  std::uint16_t bridge_port = default_bridge_port;
  std::string bridge_code;
};

}  // namespace pelmora
