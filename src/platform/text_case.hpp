// Full Unicode case mapping, on the system's own tables (ICU on Linux, the locale
// tables on Windows).
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Full Unicode case mapping of UTF-8 text ("straße" -> "STRASSE"); invalid
// sequences are replaced by U+FFFD first.
std::string to_upper_full(std::string_view text);
std::string to_lower_full(std::string_view text);

}  // namespace pelmora
