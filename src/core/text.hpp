// Text helpers: trimming, splitting and UTF-8 checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Removes Unicode white space (White_Space property) from both ends of UTF-8 text.
std::string trim(std::string_view text);

// The pieces of UTF-8 text between runs of Unicode white space, empty pieces dropped.
std::vector<std::string> split_on_white_space(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Invalid sequences become U+FFFD.
std::string sanitize_utf8(std::string_view text);

// Number of Unicode scalar values of valid UTF-8 text.
std::size_t count_code_points(std::string_view text);

// Text from elsewhere (a site's error) made a sentence to go before one of ours:
// trimmed, with a full stop unless it already ends in closing punctuation (before
// any closing quotes or brackets). Empty text stays empty.
std::string as_sentence(std::string_view text);

}  // namespace pelmora
