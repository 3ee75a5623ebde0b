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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.in), c.out);
    EXPECT_EQ(has_control_character(c.in), c.has_control);
  }
}

}  // namespace
}  // namespace pelmora
