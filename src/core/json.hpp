// JSON values and the compact writer used for everything sent to the website.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pelmora {

// Objects are std::map-backed, so keys come out in ascending byte order.
using Json = nlohmann::json;

// The deepest value the writer takes: far beyond anything the program sends or
// accepts, well within any thread's stack.
inline constexpr std::size_t max_written_depth = 256;

// Whether no array or object in `value` lies more than `max_depth` levels deep
// (a scalar is 0 deep, `[]` 1). Never recurses.
bool nested_within(const Json& value, std::size_t max_depth);

// Compact text: no spaces or line breaks, keys in byte order, NaN and infinities as
// null, invalid UTF-8 in strings replaced rather than thrown. A value nested deeper
// than `max_written_depth` is written as null.
std::string to_compact_json(const Json& value);

// A number, or null when it is not finite.
Json json_number(double x);
Json json_number(std::optional<double> x);

// Parses text as exactly one JSON value (whitespace around it allowed). Never throws.
std::optional<Json> parse_json(std::string_view text);

}  // namespace pelmora
