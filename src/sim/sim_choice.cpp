// Simulator choice keys and labels.
#include "sim/sim_choice.hpp"

namespace pelmora {

SimChoice sim_choice_from_key(std::string_view key) {
  if (key == "xplane") return SimChoice::XPlane;
  if (key == "msfs") return SimChoice::Msfs;
  return SimChoice::Auto;
}

std::string_view sim_choice_key(SimChoice choice) {
  switch (choice) {
    case SimChoice::Msfs: return "msfs";
    case SimChoice::XPlane: return "xplane";
    case SimChoice::Auto: break;
  }
  return "auto";
}

std::string_view sim_choice_label(SimChoice choice) {
  switch (choice) {
    case SimChoice::Msfs: return "Microsoft Flight Simulator";
    case SimChoice::XPlane: return "X-Plane";
    case SimChoice::Auto: break;
  }
  return "Find automatically";
}

}  // namespace pelmora
