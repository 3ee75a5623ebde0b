// Case mapping through the system's locale-independent tables. Windows maps one
// character to one character; the Latin letters whose upper case is longer ("ß"
// to "SS", the "ﬁ" ligatures) are expanded here first, so Latin text upper-cases as
// it does elsewhere. The Greek and Armenian expansions are left to the system's
// one-to-one mapping.
#include <windows.h>

#include <array>
#include <string_view>

#include "core/text.hpp"
#include "core/utf8.hpp"
#include "platform/text_case.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

namespace {

struct Expansion {
  char32_t from;
  std::string_view to;
};

// The unconditional upper-case expansions of Unicode's SpecialCasing for Latin.
constexpr std::array<Expansion, 10> latin_upper_expansions = {{
    {0x00DF, "SS"},
    {0x0149, "\xCA\xBCN"},  // ŉ: modifier apostrophe, N
    {0x01F0, "J\xCC\x8C"},  // ǰ: J, combining caron
    {0xFB00, "FF"},
    {0xFB01, "FI"},
    {0xFB02, "FL"},
    {0xFB03, "FFI"},
    {0xFB04, "FFL"},
    {0xFB05, "ST"},
    {0xFB06, "ST"},
}};

std::string expand_for_upper_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::next(text, i);
    std::string_view piece = text.substr(start, i - start);
    for (const auto& e : latin_upper_expansions) {
      if (e.from == c) piece = e.to;
    }
    out.append(piece);
  }
  return out;
}

std::string map_case(std::string_view text, DWORD how) {
  const std::wstring source = win32::widen(text);
  if (source.empty()) return {};
  const int size = static_cast<int>(source.size());
  const DWORD flags = how | LCMAP_LINGUISTIC_CASING;
  const int length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source.data(), size, nullptr, 0, nullptr, nullptr, 0);
  if (length <= 0) return sanitize_utf8(text);
  std::wstring mapped(static_cast<std::size_t>(length), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source.data(), size, mapped.data(), length, nullptr,
                    nullptr, 0) != length)
    return sanitize_utf8(text);
  return win32::narrow(mapped);
}

}  // namespace

std::string to_upper_full(std::string_view text) {
  return map_case(expand_for_upper_case(text), LCMAP_UPPERCASE);
}
std::string to_lower_full(std::string_view text) {
  return map_case(text, LCMAP_LOWERCASE);
}

}  // namespace pelmora
