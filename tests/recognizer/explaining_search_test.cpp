#include "recognizer/explaining_search.h"

#include <gtest/gtest.h>

#include <string>

#include "recognizer/recognizer.h"
#include "recognizer/text_language.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::load_language_text;

// Rule 2 voices k before a suffix boundary (k:g <=> _ +:0) and keeps its
// non-final state over the word boundary; rule 3 lets no word end in b.
constexpr const char* RULES = R"(ALPHABET a b g k t +
NULL 0
ANY @
BOUNDARY #
RULE |pairs| 1 8
 a b g k t + # k
 a b g k t 0 # g
 1: 1 1 1 1 1 1 1 1
RULE |k to g before +| 2 4
 k + # @
 g 0 # @
 1: 2 1 1 1
 2. 0 1 2 0
RULE |no final b| 2 3
 b # @
 b # @
 1: 2 1 1
 2: 2 0 1
END
)";

constexpr const char* LEXICON = R"(ALTERNATION Suf SUFFIX
ALTERNATION Gone MISSING
ALTERNATION Many M01 M02 M03 M04 M05 M06 M07 M08 M09 M10 M11 M12 M13 M14 M15 M16 M17 M18 M19 M20 M21 M22 M23 M24 M25 M26 M27 M28 M29 M30 M31 M32 M33 M34 M35 M36 M37 M38 M39 M40 M41 M42
LEXICON INITIAL
bak   Suf   "BAK"
bak   #     "BAK"
bakt  #     "BAKT"
tab   #     "TAB"
kat   Gone  "KAT"
tat   Many  "TAT"
LEXICON SUFFIX
+a    #     "+A"
END
)";

struct Fixture {
  std::unique_ptr<Language> language = load_language_text(RULES, LEXICON);
  Recognizer recognizer{*language};
  ExplainingSearch search{*language, recognizer.rule_machine()};
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(ExplainingSearch, NamesWhatStoppedThePathsThatGotFurthest) {
  Fixture f;
  struct Case {
    const char* word;
    std::vector<std::string> expected;  // the whole explanation
  };
  const Case cases[] = {
      // A rule rejects a pair: its number, name, state, the pair and the
      // letter; the other path of the same length stops for want of an entry.
      {"bagt",
       {"# no analysis: the search got through 3 of 4 letters",
        "# SUFFIX [bak+]: no entry of the section continues with t at letter 4 (t)",
        "# INITIAL [bak]: rule 2 (k to g before +) rejects t:t in state 2 at letter 4 (t)"}},
      // At the end: a rule left in a non-final state, and the end of the word
      // inside a section where no entry ends.
      {"bag",
       {"# no analysis: the search got through all 3 letters",
        "# SUFFIX [bak+]: the word ends here, where no entry of the section ends",
        "# INITIAL [bak]: entry [bak] ends here, but rule 2 (k to g before +) is left in the "
        "non-final state 2"}},
      // The word-boundary pair rejected.
      {"tab",
       {"# no analysis: the search got through all 3 letters",
        "# INITIAL [tab]: entry [tab] ends here, but rule 3 (no final b) rejects the word "
        "boundary #:# in state 2"}},
      // An alternation naming a section without entries.
      {"kata",
       {"# no analysis: the search got through 3 of 4 letters",
        "# INITIAL [kat]: alternation Gone names section MISSING, which does not exist (it has "
        "no entries)"}},
      // No entry for the next letter; only the furthest paths count, so
      // that of g:g is not shown beside that of k:g.
      {"ab",
       {"# no analysis: the search got through 0 of 2 letters",
        "# INITIAL []: no entry of the section continues with a at letter 1 (a)"}},
      {"gab",
       {"# no analysis: the search got through 1 of 3 letters",
        "# INITIAL [k]: rule 2 (k to g before +) rejects a:a in state 2 at letter 2 (a)"}},
      {"bax", {"# letter 3 (x) is not in the alphabet"}},
      // An analysed word: its pairs and its morphemes, section by section.
      {"baga",
       {"# 1 pairs: b:b a:a k:g +:0 a:a", "# 1 sections: INITIAL [bak] BAK, SUFFIX [+a] +A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(joined(f.search.explain(c.word)), joined(c.expected));
  }
}

TEST(ExplainingSearch, KeepsFortyLinesAndCountsTheRest) {
  Fixture f;
  // 42 sections without entries: a heading and 42 stops, 43 lines.
  const std::vector<std::string>& lines = f.search.explain("tat");
  ASSERT_EQ(lines.size(), MAX_EXPLANATION_LINES + 1);
  EXPECT_EQ(lines[1],
            "# INITIAL [tat]: alternation Many names section M01, which does not "
            "exist (it has no entries)");
  EXPECT_EQ(lines.back(), "# 3 more lines left out");
}

// Rule 2 rejects the boundary pair in its start state: no word can begin.
constexpr const char* NO_WORD_RULES = R"(ALPHABET a
NULL 0
ANY @
BOUNDARY #
RULE |pairs| 1 2
 a #
 a #
 1: 1 1
RULE |never a word| 1 2
 a #
 a #
 1: 1 0
END
)";

TEST(ExplainingSearch, NamesTheRuleThatRejectsTheInitialBoundary) {
  const std::unique_ptr<Language> language =
      load_language_text(NO_WORD_RULES, "LEXICON INITIAL\na # \"A\"\nEND\n");
  Recognizer recognizer(*language);
  ExplainingSearch search(*language, recognizer.rule_machine());
  EXPECT_EQ(joined(search.explain("a")),
            "# no analysis: the search got through 0 of 1 letters\n"
            "# rule 2 (never a word) rejects the word boundary #:# in state 1 at the "
            "start of the word\n");
}

// explaining-search-stack-overflow: a section that continues to itself
// made the search one call deeper per letter until the stack ran out.
TEST(ExplainingSearch, CutsAPathTooDeepForTheStack) {
  const std::unique_ptr<Language> language = load_language_text(
      RULES, "ALTERNATION Loop INITIAL\nLEXICON INITIAL\na Loop \"A\"\nb # \"B\"\nEND\n");
  Recognizer recognizer(*language);
  ExplainingSearch search(*language, recognizer.rule_machine());
  const std::string word = std::string(100000, 'a') + "t";
  const std::vector<std::string>& lines = search.explain(word);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("# no analysis: the search got through ")) << lines[0];
  EXPECT_TRUE(lines[1].find("]: the search was cut at ") != std::string::npos &&
              lines[1].ends_with(" levels"))
      << lines[1].substr(0, 80);
}

// The explaining search is a second, plain implementation of the search:
// over every word it must find the recognizer's results in its order.
TEST(ExplainingSearch, FindsTheRecognizersResults) {
  Fixture f;
  testing::CapturedStream err;
  for (const char* word : {"baga", "bak", "bakt", "bag", "tab", "kata", "", "bakta"}) {
    SCOPED_TRACE(word);
    f.search.explain(word);
    EXPECT_EQ(f.search.results(), f.recognizer.recognize(word, false, nullptr, err.get()));
  }
}

}  // namespace
}  // namespace varno
