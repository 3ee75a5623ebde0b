#include "core/printable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pelmora {
namespace {

using namespace std::string_literals;

constexpr std::string_view r = "\xEF\xBF\xBD";  // U+FFFD

std::string rep(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += r;
  return s;
}

TEST(Printable, ReplacesControlCharactersAndBrokenUtf8Only) {
  struct Case {
    std::string_view name;
    std::string in;
    std::string out;
    bool has_control;  // broken UTF-8 alone is not a control character
  };
  const Case cases[] = {
      {"plain text stays", "Demo Pilot · EGLL", "Demo Pilot · EGLL", false},
      {"empty", "", "", false},
      {"terminal escape", "a\x1b[2Jb", "a" + rep(1) + "[2Jb", true},
      {"line ends", "one\r\ntwo\rthree\nfour", "one" + rep(2) + "two" + rep(1) + "three" + rep(1) + "four",
       true},
      {"tab", "a\tb", "a" + rep(1) + "b", true},
      {"NUL inside", "a\0b"s, "a" + rep(1) + "b", true},
      {"bell and other C0", "\x07\x01\x1f", rep(3), true},
      {"DEL", "a\x7f", "a" + rep(1), true},
      {"C1 CSI U+009B",
       "a\xC2\x9B"
       "31m",
       "a" + rep(1) + "31m", true},
      {"C1 bounds", "\xC2\x80\xC2\x9F\xC2\xA0", rep(2) + "\xC2\xA0", true},  // U+00A0 is not a control
      {"invalid byte", "caf\xC3", "caf" + rep(1), false},
      {"lone continuation", "a\x80z", "a" + rep(1) + "z", false},
      {"overlong slash", "\xC0\xAF", rep(2), false},
      {"characters past the BMP", "\xF0\x9F\x9B\xAB", "\xF0\x9F\x9B\xAB", false},
      {"a replacement character stays one", std::string(r), std::string(r), false},
      // A right-to-left override turns the rest of the line around on a terminal.
      {"right-to-left override U+202E",
       "Flight \xE2\x80\xAE"
       "deliaf",
       "Flight " + rep(1) + "deliaf", false},
      {"embeddings and pop U+202A-U+202D",
       "\xE2\x80\xAA"
       "a\xE2\x80\xAB"
       "b\xE2\x80\xAC"
       "c\xE2\x80\xAD",
       rep(1) + "a" + rep(1) + "b" + rep(1) + "c" + rep(1), false},
      {"isolates U+2066-U+2069", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", rep(4), false},
      {"marks U+200E U+200F U+061C", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", rep(3), false},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a" + rep(1) + "b" + rep(1), false},
      {"their neighbours stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       rep(1) + "\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", false},
      {"Arabic and Hebrew letters stay", "\xD8\xB9\xD7\x90", "\xD8\xB9\xD7\x90", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.in), c.out);
    EXPECT_EQ(has_control_character(c.in), c.has_control);
  }
}

}  // namespace
}  // namespace pelmora
