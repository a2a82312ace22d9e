#include "rules/rule_set.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

// Alphabet a b c \xe9, NULL 0, ANY =, BOUNDARY #. The subset "=" stands for
// one declared before ANY took that character; "ab" has a name made of
// letters; the second "V" is never found.
RuleSet sample() {
  RuleSet rules;
  rules.alphabet = U"abc\xe9";
  rules.null_symbol = '0';
  rules.any_symbol = '=';
  rules.boundary_symbol = '#';
  rules.subsets = {{"V", U"a\xe9"}, {"=", U"b"}, {"ab", U"ab0"}, {"V", U"c"}};
  return rules;
}

TEST(RuleSet, ClassifySymbol) {
  const RuleSet rules = sample();
  struct Case {
    std::string_view token;
    SymbolKind expected;
  };
  const Case cases[] = {
      {"a", KIND_ALPHABETIC}, {"\xe9", KIND_ALPHABETIC}, {"=", KIND_ANY},     {"0", KIND_NULL},
      {"#", KIND_BOUNDARY},   {"V", KIND_SUBSET},        {"ab", KIND_SUBSET}, {"bc", KIND_NONE},
      {"d", KIND_NONE},       {"v", KIND_NONE},          {"", KIND_NONE},     {"##", KIND_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.token));
    EXPECT_EQ(rules.classify_symbol(c.token), c.expected);
  }
}

TEST(RuleSet, UndeclaredSpecialSymbolsMatchNothing) {
  RuleSet rules;
  rules.alphabet = U"ab";
  EXPECT_EQ(rules.classify_symbol(std::string_view("\0", 1)), KIND_NONE);
  EXPECT_FALSE(rules.is_form_symbol('\0'));
  EXPECT_TRUE(rules.is_form_symbol('b'));
}

TEST(RuleSet, FindSubsetAndFormSymbols) {
  const RuleSet rules = sample();
  ASSERT_NE(rules.find_subset("V"), nullptr);
  EXPECT_EQ(*rules.find_subset("V"), U"a\xe9");  // the first of that name
  EXPECT_EQ(rules.find_subset("v"), nullptr);
  EXPECT_EQ(rules.find_subset("a"), nullptr);

  SymbolString form_symbols;
  for (Symbol c = 0; c < 0x300; ++c) {
    if (rules.is_form_symbol(c)) form_symbols += c;
  }
  EXPECT_EQ(form_symbols, U"0abc\xe9");
}

TEST(IndexOf, FirstPositionOrMinusOne) {
  EXPECT_EQ(index_of("abca", 'a'), 0);
  EXPECT_EQ(index_of("abca", 'c'), 2);
  EXPECT_EQ(index_of("ab\xff", '\xff'), 2);
  EXPECT_EQ(index_of("abc", 'd'), -1);
  EXPECT_EQ(index_of(std::string_view(), 'a'), -1);
  EXPECT_EQ(index_of(SymbolView(U"ab\x3b1"), U'\x3b1'), 2);
  EXPECT_EQ(index_of(SymbolView(U"ab"), U'\xe1'), -1);
}

}  // namespace
}  // namespace varno
