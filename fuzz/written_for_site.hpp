// The check the session targets end with: everything a flight would send to the
// site (the pending track points and the report) is written once and must read
// back as JSON. Read with the library's validator, which builds nothing, so the
// check costs little beside the flight it checks.
#pragma once

#include <cstdlib>

#include "core/json.hpp"
#include "session/flight_session.hpp"
#include "session/position.hpp"

namespace pelmora::fuzz {

inline void check_written_for_site(FlightSession& session) {
  Json sent = Json::array();
  for (const auto& position : session.state().pending_positions) sent.push_back(position_to_json(position));
  sent.push_back(session.build_report());
  if (!Json::accept(to_compact_json(sent))) std::abort();
}

}  // namespace pelmora::fuzz
