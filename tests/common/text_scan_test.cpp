/*
 * Checks the white-space test, the skipping of leading white space and the cutting of tokens,
 * which build on the same set of characters. Bytes from 0x80 up, such as 0x85 and 0xA0, count as
 * text whatever the locale. cut_token returns a token and moves the caller's view past it and the
 * white space after it.
 */
#include "common/text_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace varno {
namespace {

TEST(IsWhite, ExactlyTabToCarriageReturnAndSpace) {
  for (int c = 0; c < 256; ++c) {
    const bool expected = (c >= 9 && c <= 13) || c == 32;
    EXPECT_EQ(is_white(static_cast<unsigned char>(c)), expected) << c;
    // Where plain char is signed, codes from 128 up arrive here as negative values and must still
    // give false.
    EXPECT_EQ(is_white(static_cast<char>(c)), expected) << c;
  }
}

TEST(SkipWhite, Cases) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n\v\f\rabc ", "abc "},
      {"abc", "abc"},
      {"\xa0x", "\xa0x"},  // a code-page letter, not a no-break space
      {std::string("\0 a", 3), std::string("\0 a", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(skip_white(c.input), c.expected);
  }
}

TEST(CutToken, Cases) {
  struct Case {
    std::string input;
    std::string token;
    std::string rest;
  };
  const Case cases[] = {
      {"abc  def", "abc", "def"},
      {"abc", "abc", ""},
      {"   abc def", "abc", "def"},
      {"", "", ""},
      {"  \t ", "", ""},
      {"abc \n", "abc", ""},
      {"\xe4\xf6\xff b", "\xe4\xf6\xff", "b"},
      {"a\x85"
       "b c",
       "a\x85"
       "b",
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string_view rest = c.input;
    EXPECT_EQ(cut_token(rest), c.token);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(CutToken, WalksAllTokens) {
  std::string_view rest = " ALPHABET a b\xe9 c ";
  std::string seen;
  // An empty token marks the end, so the trailing blank must not yield one more token.
  for (std::string_view t = cut_token(rest); !t.empty(); t = cut_token(rest)) {
    seen += '[';
    seen += t;
    seen += ']';
  }
  EXPECT_EQ(seen, "[ALPHABET][a][b\xe9][c]");
}

}  // namespace
}  // namespace varno
