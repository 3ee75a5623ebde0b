// One entry of the session's event queue: a text for the pilot or a phase change.
#pragma once

#include <string>
#include <variant>

#include "session/phase.hpp"

namespace pelmora {

struct SessionEvent {
  std::variant<std::string, Phase> value;

  static SessionEvent text(std::string line) { return {std::move(line)}; }
  static SessionEvent phase_change(Phase phase) { return {phase}; }
  bool operator==(const SessionEvent&) const = default;
};

// The pilot's line for an event: texts unchanged, phase changes as "Phase: {name}".
std::string event_line(const SessionEvent& event);

}  // namespace pelmora
