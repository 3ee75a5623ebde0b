// Airport codes and other outside text as they go into a request path or query.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Trimmed, upper-cased (full Unicode), then every byte outside A-Z a-z 0-9 - _ . ~
// written as %XX: " egll " -> "EGLL", "a b" -> "A%20B".
std::string encode_component(std::string_view text);

// Every byte outside A-Z a-z 0-9 - _ . ~ written as %XX, nothing else changed:
// "a&b=c" -> "a%26b%3Dc".
std::string percent_encode(std::string_view text);

}  // namespace pelmora
