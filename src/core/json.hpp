// JSON values and the compact writer used for everything sent to the website.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pelmora {

// Objects are std::map-backed, so keys come out in ascending byte order.
using Json = nlohmann::json;

// Compact text: no spaces or line breaks, keys in byte order, NaN and infinities as
// null, invalid UTF-8 in strings replaced rather than thrown.
std::string to_compact_json(const Json& value);

// A number, or null when it is not finite.
Json json_number(double x);
Json json_number(std::optional<double> x);

// Parses text as exactly one JSON value (whitespace around it allowed). Never throws.
std::optional<Json> parse_json(std::string_view text);

}  // namespace pelmora
