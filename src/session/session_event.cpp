// Lines for the pilot from session events.
#include "session/session_event.hpp"

namespace pelmora {

std::string event_line(const SessionEvent& event) {
  if (const auto* text = std::get_if<std::string>(&event.value)) return *text;
  return "Phase: " + std::string(phase_name(std::get<Phase>(event.value)));
}

}  // namespace pelmora
