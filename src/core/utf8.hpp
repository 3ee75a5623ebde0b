// UTF-8 decoding and encoding of single code points, shared by the text helpers of
// every platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::utf8 {

// Marks a sequence that is not valid UTF-8.
inline constexpr char32_t invalid = 0xFFFFFFFF;
inline constexpr char32_t replacement = 0xFFFD;

// Decodes the code point at `i` and moves `i` past it. An invalid sequence gives
// `invalid` and skips its longest start that could still have become valid (at
// least one byte), so one bad sequence counts as one replacement character.
char32_t next(std::string_view text, std::size_t& i);

// Decodes the code point that ends at `end` and moves `end` to its start; an
// invalid sequence gives `invalid` and steps back one byte.
char32_t previous(std::string_view text, std::size_t& end);

// Appends the encoding of a scalar value; surrogates and values past U+10FFFF are dropped.
void append(std::string& out, char32_t c);

}  // namespace pelmora::utf8
