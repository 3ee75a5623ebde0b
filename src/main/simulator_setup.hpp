// The group "Simulator" as state: which simulator to read and where X-Plane runs.
#pragma once

#include <string>

#include "sim/sim_choice.hpp"

namespace pelmora {

struct SimulatorSetup {
  SimChoice sim_choice = SimChoice::Auto;
  std::string xplane_host;
};

}  // namespace pelmora
