#include "core/text.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  egll \t\n"), "egll");
  EXPECT_EQ(trim("\xC2\xA0"
                 "EGLL"
                 "\xE2\x80\x83"),
            "EGLL");  // no-break space, em space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("a b"), "a b");
}

TEST(Text, SplitsOnRunsOfUnicodeWhiteSpace) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(split_on_white_space("  egll \t\n egkk"), (Pieces{"egll", "egkk"}));
  EXPECT_EQ(split_on_white_space("a\xC2\xA0"
                                 "b\xE3\x80\x80"
                                 "c"),
            (Pieces{"a", "b", "c"}));  // no-break space, ideographic space
  EXPECT_EQ(split_on_white_space(" \t "), Pieces{});
  EXPECT_EQ(split_on_white_space("a\xFF b"), (Pieces{"a\xFF", "b"}));  // invalid bytes stay in their piece
}

TEST(Text, Utf8Checks) {
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("caf\xC3"));
  EXPECT_EQ(sanitize_utf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(count_code_points("\xC3\x89GL"), 3u);
}

TEST(Text, InvalidSequencesBecomeOneReplacementEach) {
  struct Case {
    const char* name;
    std::string_view input;
    std::string sanitized;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"overlong slash", "\xC0\xAF", r + r},
      {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"cut-short sequence then ASCII", "\xE2\x82x", r + "x"},
      {"lone continuation", "a\x80", "a" + r},
      {"four-byte emoji", "\xF0\x9F\x9B\xAB", "\xF0\x9F\x9B\xAB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize_utf8(c.input), c.sanitized);
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.sanitized);
  }
}

TEST(Text, TrimStopsAtInvalidBytesAndKeepsInnerSpace) {
  EXPECT_EQ(trim("\xE3\x80\x80 x\xFF \xE2\x80\xA8"), "x\xFF");  // ideographic space, line separator
  EXPECT_EQ(trim("\x80 "), "\x80");
  EXPECT_EQ(trim("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero width space is not white space
}

// A site's text followed by one of ours reads as two sentences.
TEST(Text, AsSentenceEndsWithAFullStopOnlyWhereNoneIs) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string sentence;
  };
  const Case cases[] = {
      {"a bare word", "Maintenance", "Maintenance."},
      {"already a sentence", "The site is down.", "The site is down."},
      {"a question", "Is the key right?", "Is the key right?"},
      {"an exclamation", "Closed!", "Closed!"},
      {"an ellipsis", "Try again later\u2026", "Try again later\u2026"},
      {"white space around it", "  Busy \n", "Busy."},
      {"a full stop inside quotes", "It said \"closed.\"", "It said \"closed.\""},
      {"a bracket after a word", "Closed (maintenance)", "Closed (maintenance)."},
      {"a curly quote after a word", "Status \u201Cdown\u201D", "Status \u201Cdown\u201D."},
      {"empty", "", ""},
      {"only white space", " \t", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(as_sentence(c.text), c.sentence);
  }
}

}  // namespace
}  // namespace pelmora
