// Site answers decoded into records. Each record reads its keys by the lenient
// rules; a value that breaks its rule, or a record key given twice, refuses the
// whole answer. The failure text is for diagnosis; the pilot sees the
// unexpected-answer text.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "api/json_answer.hpp"
#include "api/records.hpp"
#include "api/site_api.hpp"

namespace pelmora {

// Made for the records of api/records.hpp (PilotInfo, AirportInfo, AssignmentList,
// FleetList, TravelResult, FinishResult) and the two answers below; any other type
// fails to link.
template <typename T>
std::expected<T, std::string> decode_answer(std::string_view text);

// Any JSON value, kept as it is (with its repeated keys noted).
template <>
std::expected<JsonAnswer, std::string> decode_answer<JsonAnswer>(std::string_view text);
// Any JSON value, dropped.
template <>
std::expected<NoRecord, std::string> decode_answer<NoRecord>(std::string_view text);

// The id of a started flight: "flight_id" as a JSON integer, or a string of an
// optional sign and digits only, within the signed 32-bit range.
std::expected<std::int32_t, std::string> flight_id_from(const JsonAnswer& answer);

}  // namespace pelmora
