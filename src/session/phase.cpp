// Phase names.
#include "session/phase.hpp"

namespace pelmora {

std::string_view phase_name(Phase phase) {
  switch (phase) {
    case Phase::Boarding: return "boarding";
    case Phase::Taxi: return "taxi";
    case Phase::Takeoff: return "takeoff";
    case Phase::Climb: return "climb";
    case Phase::Cruise: return "cruise";
    case Phase::Descent: return "descent";
    case Phase::Landed: return "landed";
    case Phase::TaxiIn: return "taxi in";
    case Phase::Arrived: return "arrived";
  }
  return "boarding";
}

}  // namespace pelmora
