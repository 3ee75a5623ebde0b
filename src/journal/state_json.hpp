// The journal's stored form of a flight: the session's state, its plan and its
// track points as JSON text. Keys are the field names; the form only ever grows,
// and a reader ignores keys it doesn't know, so an older journal stays readable.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "api/position.hpp"
#include "api/records.hpp"
#include "session/session_state.hpp"

namespace pelmora {

// Everything but the pending points, which the journal keeps as its track.
std::string encode_session_state(const SessionState& state);
std::string encode_flight_plan(const FlightPlan& plan);
std::string encode_position(const Position& position);
std::string encode_touchdown_evidence(const TouchdownEvidence& evidence);
std::string encode_rule_counters(const RuleCounters& counters);

// Text that doesn't decode (damaged, hostile, of another program) gives a reason,
// never a crash; the decoded state has no pending points.
std::expected<SessionState, std::string> decode_session_state(std::string_view text);
std::expected<FlightPlan, std::string> decode_flight_plan(std::string_view text);
std::expected<Position, std::string> decode_position(std::string_view text);
std::expected<TouchdownEvidence, std::string> decode_touchdown_evidence(std::string_view text);
std::expected<RuleCounters, std::string> decode_rule_counters(std::string_view text);

}  // namespace pelmora
