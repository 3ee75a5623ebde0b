// Text helpers on ICU.
#include "core/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace pelmora {

namespace {

// Decodes one scalar at `i`, moving `i` past it; invalid input gives a negative value.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
  UChar32 c = 0;
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(text.data(), pos, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(pos);
  return c;
}

void append_code_point(std::string& out, UChar32 c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, c, error);
  if (!error) out.append(buf, static_cast<std::size_t>(len));
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c = next_code_point(text, i);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string to_utf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    append_code_point(out, c);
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

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    UChar32 c = next_code_point(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    int32_t pos = static_cast<int32_t>(end);
    UChar32 c = 0;
    U8_PREV(text.data(), 0, pos, c);
    if (c < 0 || static_cast<std::size_t>(pos) < begin || !u_isUWhiteSpace(c)) break;
    end = static_cast<std::size_t>(pos);
  }
  return std::string(text.substr(begin, end - begin));
}

std::string to_upper_full(std::string_view text) {
  return map_case(text, u_strToUpper);
}
std::string to_lower_full(std::string_view text) {
  return map_case(text, u_strToLower);
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (next_code_point(text, i) < 0) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    UChar32 c = next_code_point(text, i);
    if (c < 0) {
      append_code_point(out, 0xFFFD);
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_code_point(text, i);
  return n;
}

}  // namespace pelmora
