// Full Unicode case mapping on ICU ("ß" becomes "SS").
#include <unicode/ustring.h>

#include "core/text.hpp"
#include "core/utf8.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = utf8::next(text, i);
    if (c == utf8::invalid) c = utf8::replacement;
    if (c > 0xFFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    utf8::append(out, c);
  }
  return out;
}

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view text, CaseMapper mapper) {
  const std::u16string source = to_utf16(text);
  if (source.empty()) return {};
  std::u16string dest(source.size() * 3 + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len =
      mapper(reinterpret_cast<UChar*>(dest.data()), static_cast<int32_t>(dest.size()),
             reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()), "", &status);
  if (U_FAILURE(status)) return sanitize_utf8(text);
  dest.resize(static_cast<std::size_t>(len));
  return to_utf8(dest);
}

}  // namespace

std::string to_upper_full(std::string_view text) {
  return map_case(text, u_strToUpper);
}
std::string to_lower_full(std::string_view text) {
  return map_case(text, u_strToLower);
}

}  // namespace pelmora
