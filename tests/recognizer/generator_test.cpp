#include "recognizer/generator.h"

#include <gtest/gtest.h>

#include <string>

#include "lexicon/gloss_paths.h"
#include "recognizer/recognizer.h"
#include "recognizer/text_language.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::load_language_text;

// y becomes i before a suffix boundary (y:i <=> _ +:0), e may drop
// anywhere, and no form may have two b in a row.
constexpr const char* CHANGING_RULES = R"(ALPHABET a b e i y +
NULL 0
ANY @
BOUNDARY #
RULE |pairs| 1 9
 a b e i y + # e y
 a b e i y 0 # 0 i
 1: 1 1 1 1 1 1 1 1 1
RULE |y to i before +| 3 4
 y y + @
 i y 0 @
 1: 2 3 1 1
 2. 0 0 1 0
 3: 2 3 0 1
RULE |no bb| 2 2
 b @
 b @
 1: 2 1
 2: 0 1
END
)";

// k may be inserted after a or after an inserted k.
constexpr const char* INSERTING_RULES = R"(ALPHABET a b k
NULL 0
ANY @
BOUNDARY #
RULE |pairs| 1 5
 a b k # 0
 a b k # k
 1: 1 1 1 1 1
RULE |k after a| 2 3
 a 0 @
 a k @
 1: 2 0 1
 2: 2 2 1
END
)";

constexpr const char* ONE_ENTRY = "LEXICON INITIAL\na # \"A\"\nEND\n";

std::string generated(Generator& generator, const std::string& form, bool& cut) {
  std::vector<std::string> surfaces;
  const GenerationOutcome outcome =
      generator.generate(decode_symbols(form, Encoding::BYTES), surfaces);
  cut = outcome.insertions_cut;
  std::string out;
  for (const std::string& s : surfaces) out += (out.empty() ? "" : " ") + ("<" + s + ">");
  return out;
}

struct Case {
  const char* form;
  const char* expected;  // the surface forms in order, each in <>
  bool cut;
};

void check(const char* rules, const std::vector<Case>& cases) {
  const std::unique_ptr<Language> language = load_language_text(rules, ONE_ENTRY);
  Recognizer recognizer(*language);
  testing::CapturedStream err;
  Generator generator(recognizer.rule_machine(), language->rules.null_symbol, err.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    bool cut = false;
    EXPECT_EQ(generated(generator, c.form, cut), c.expected);
    EXPECT_EQ(cut, c.cut);
  }
  EXPECT_EQ(err.contents(), "");
}

TEST(Generator, GivesEverySurfaceFormInPairOrder) {
  const std::vector<Case> cases = {
      {"a", "<a>", false},
      // Deletions: + always, e where it may; e:e comes before e:0.
      {"by+", "<bi>", false},
      {"bye", "<bye> <by>", false},
      {"bey+", "<bei> <bi>", false},
      {"+", "<>", false},
      // y:i only before +: at the end y stays y.
      {"by", "<by>", false},
      // The rules allow nothing, or the form is outside the alphabet.
      {"bb", "", false},
      {"bc", "", false},
      // NULL letters of a form pair with nothing, as in the lexicon.
      {"b0y0+", "<bi>", false},
  };
  check(CHANGING_RULES, cases);
}

TEST(Generator, BoundsInsertionsByTheFormsLetters) {
  const std::vector<Case> cases = {
      // One letter allows one insertion; a second would be allowed by
      // the rules and is cut.
      {"a", "<a> <ak>", true},
      {"ab", "<ab> <akb> <akkb>", true},
      {"b", "<b>", false},
      {"", "<>", false},
  };
  check(INSERTING_RULES, cases);
}

TEST(GlossPaths, FindsEveryPathWhoseGlossesJoinToTheAnalysis) {
  const std::unique_ptr<Language> language = load_language_text(CHANGING_RULES, R"(
ALTERNATION Plural PLURAL
ALTERNATION Loop LOOP
LEXICON INITIAL
bab   Plural  "X"
baba  Plural  "X"
bey   Plural  "Y"
ab    Loop    "Z"
LEXICON PLURAL
+ay   #       "+PL"
0     #       ""
LEXICON LOOP
0     Loop    ""
e     #       ""
END
)");
  GlossPaths paths(language->lexicon);
  std::vector<std::string> forms;
  struct Query {
    const char* analysis;
    std::vector<std::string> expected;
  };
  const Query queries[] = {
      {"X+PL", {"bab+ay", "baba+ay"}},
      {"X", {"bab", "baba"}},
      {"Y+PL", {"bey+ay"}},
      // LOOP continues to itself with nothing of the analysis consumed:
      // that path is not followed again.
      {"Z", {"abe"}},
      {"X+", {}},
      {"", {}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.analysis);
    paths.find(q.analysis, "0", forms);
    EXPECT_EQ(forms, q.expected);
  }
}

}  // namespace
}  // namespace varno
