// How one value of a site record is read. The site may send numbers as strings,
// strings as numbers and nulls for anything; the rules say what each becomes.
// A failure's text is for diagnosis only; the pilot sees the unexpected-answer text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace pelmora {

// null -> "", true/false -> "true"/"false", numbers and containers -> compact JSON.
std::string lenient_text(const Json& value);

// As lenient_text, but null is absent.
std::optional<std::string> lenient_optional_text(const Json& value);

// null -> 0, true/false -> 1/0, a trimmed decimal string -> its value; other
// strings, arrays and objects fail with "expected a number, got {json}".
std::expected<double, std::string> lenient_number(const Json& value);

// lenient_number, then cut towards zero and saturated to 32 bits (NaN -> 0).
std::expected<std::int32_t, std::string> lenient_integer(const Json& value);

// true for true, a non-zero number, or a string that trims and lowers to "1",
// "yes" or "true"; false for everything else.
bool lenient_flag(const Json& value);

// An array of strings only.
std::expected<std::vector<std::string>, std::string> string_list(const Json& value);

// Decimal floating-point text as the whole string: "1.5", "-2", "+3e4", ".5",
// "inf", "NaN". Too large gives infinity, too small zero. nullopt when not a number.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace pelmora
