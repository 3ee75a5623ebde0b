// Trimming, splitting and UTF-8 checks, the same on every platform.
#include "core/text.hpp"

#include <algorithm>
#include <array>

#include "core/utf8.hpp"

namespace pelmora {

namespace {

// Unicode's White_Space property, complete (it has not changed since Unicode 6.3).
constexpr std::array<char32_t, 25> white_space = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) {
  return std::ranges::binary_search(white_space, c);
}

}  // namespace

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(utf8::next(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end;
    if (!is_white_space(utf8::previous(text, start)) || start < begin) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> split_on_white_space(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (is_white_space(utf8::next(text, i))) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.append(text.substr(start, i - start));
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (utf8::next(text, i) == utf8::invalid) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (utf8::next(text, i) == utf8::invalid) {
      utf8::append(out, utf8::replacement);
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) utf8::next(text, i);
  return n;
}

std::string as_sentence(std::string_view text) {
  std::string sentence = trim(text);
  constexpr std::u32string_view closing = U"\"')]\u201D\u2019\u00BB";
  constexpr std::u32string_view ending = U".!?\u2026";
  std::size_t end = sentence.size();
  while (end > 0) {
    std::size_t start = end;
    const char32_t c = utf8::previous(sentence, start);
    if (ending.find(c) != std::u32string_view::npos) return sentence;
    if (closing.find(c) == std::u32string_view::npos) break;
    end = start;
  }
  if (!sentence.empty()) sentence += '.';
  return sentence;
}

}  // namespace pelmora
