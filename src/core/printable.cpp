// Replacing control characters, bidirectional controls and broken UTF-8 in outside text.
#include "core/printable.hpp"

#include "core/utf8.hpp"

namespace pelmora {

namespace {

constexpr char32_t delete_char = 0x7F;
constexpr char32_t first_c1 = 0x80;
constexpr char32_t last_c1 = 0x9F;

bool is_control(char32_t c) {
  return c < 0x20 || c == delete_char || (c >= first_c1 && c <= last_c1);
}

// The characters that reorder or break what follows them without being seen.
bool is_layout_control(char32_t c) {
  constexpr char32_t arabic_letter_mark = 0x061C;
  return c == arabic_letter_mark || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x2029) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next(text, i);
    utf8::append(out, c == utf8::invalid || is_control(c) || is_layout_control(c) ? utf8::replacement : c);
  }
  return out;
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next(text, i);
    if (c != utf8::invalid && is_control(c)) return true;
  }
  return false;
}

}  // namespace pelmora
