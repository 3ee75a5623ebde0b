// Base64 with the standard alphabet ("+", "/") and "=" padding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict: the length is a multiple of four, padding is present and only at the
// end, and the bits that padding leaves over are zero, so each byte string has
// exactly one accepted text. No white space. nullopt for anything else.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace pelmora
