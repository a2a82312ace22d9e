// Grammars written in UTF-8: symbols of several bytes in every place a
// symbol stands, the messages that name them, canonical equivalence, and a
// language of a thousand characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/utf8.h"
#include "lexicon/lexicon_loader.h"
#include "recognizer/recognizer.h"
#include "recognizer/text_language.h"
#include "rules/load_helpers.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::dump;
using testing::load_text;

// ä and ж take two bytes, ↈ (U+2188) three, 𐐨 (U+10428) four; the NULL,
// ANY and BOUNDARY symbols are ∅ (U+2205), ※ (U+203B) and § (U+00A7).
constexpr const char* AE = "\xC3\xA4";
constexpr const char* ZHE = "\xD0\xB6";
constexpr const char* ROMAN = "\xE2\x86\x88";
constexpr const char* DESERET = "\xF0\x90\x90\xA8";
constexpr const char* EMPTY_SET = "\xE2\x88\x85";
constexpr const char* REFERENCE_MARK = "\xE2\x80\xBB";
constexpr const char* SECTION_SIGN = "\xC2\xA7";
// ö written as o and a combining diaeresis (U+0308), and as one character.
constexpr const char* O_NFD = "o\xCC\x88";
constexpr const char* O_NFC = "\xC3\xB6";

// Joins the pieces into a string that owns its bytes. Keeping each symbol in a constant of its own
// matters: a hex escape takes in as many hex digits as follow it, so an "a" or "E" typed right
// after the escape in the same literal would be swallowed by it.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

// The vocabulary lines before the first RULE.
std::string head() {
  return cat({"ALPHABET a ",
              AE,
              " ",
              ZHE,
              ROMAN,
              " ",
              DESERET,
              " ",
              O_NFD,
              " +\nNULL ",
              EMPTY_SET,
              "\nANY ",
              REFERENCE_MARK,
              "\nBOUNDARY ",
              SECTION_SIGN,
              "\nSUBSET ",
              ZHE,
              "V a ",
              AE,
              O_NFD,
              "\n"});
}

// Loads one rule of seven columns whose headers mix a subset, letters, NULL, ANY and BOUNDARY,
// then compares the messages and a full dump of the rules. The ö is decomposed in the alphabet,
// the subset and the lexical header but precomposed in the surface header, so the expected ö:ö
// column appears only if both spellings become one symbol.
TEST(Utf8Grammar, SymbolsOfSeveralBytesStandWhereverASymbolStands) {
  // Headers: the subset (its name of several bytes), a letter written
  // decomposed, the NULL, ANY and BOUNDARY symbols.
  const std::string rules = head() + cat({"RULE |pairs| 1 7\n",
                                          ZHE,
                                          "V ",
                                          O_NFD,
                                          " + ",
                                          DESERET,
                                          " ",
                                          REFERENCE_MARK,
                                          " ",
                                          SECTION_SIGN,
                                          " ",
                                          ZHE,
                                          "\n",
                                          ZHE,
                                          "V ",
                                          O_NFC,
                                          " ",
                                          EMPTY_SET,
                                          " ",
                                          DESERET,
                                          " ",
                                          REFERENCE_MARK,
                                          " ",
                                          SECTION_SIGN,
                                          " ",
                                          ROMAN,
                                          "\n",
                                          "1: 1 1 1 1 1 1 1\nEND\n"});
  // A warning alone does not stop a load: loaded is expected to be true although W241 is reported
  // below.
  const testing::LoadResult result = load_text(rules, ';', Encoding::UTF8);
  ASSERT_TRUE(result.loaded) << result.raw;
  // The subset holds ö, declared decomposed, so its column shares ö:ö.
  EXPECT_EQ(result.messages,
            cat({"W241 RULE 1 (pairs) - ", O_NFC, ":", O_NFC, " specified by both columns 1 (", ZHE,
                 "V:", ZHE, "V) and 2 (", O_NFC, ":", O_NFC, ")\n"}));
  // The pair of numbers after each header gives the kinds of its lexical and surface symbols: 1
  // for a letter, 2 for a subset, 4 for NULL, 8 for ANY and 16 for BOUNDARY, so +:∅ shows 1/4. The
  // n counts the feasible pairs a column covers. The subset column has n=1 because a:a and ä:ä
  // head no column here, and the ANY column has n=5, the length of the feasible list at the end.
  // That list follows the first mention, so ö:ö leads and ж:ↈ closes it.
  EXPECT_EQ(dump(result.rules), cat({"alphabet a",
                                     AE,
                                     ZHE,
                                     ROMAN,
                                     DESERET,
                                     O_NFC,
                                     "+ ",
                                     EMPTY_SET,
                                     " ",
                                     REFERENCE_MARK,
                                     " ",
                                     SECTION_SIGN,
                                     "\nsubset ",
                                     ZHE,
                                     "V a",
                                     AE,
                                     O_NFC,
                                     "\nrule [pairs] 1x7\n  ",
                                     ZHE,
                                     "V:",
                                     ZHE,
                                     "V 2/2 n=1 ",
                                     O_NFC,
                                     ":",
                                     O_NFC,
                                     "\n  ",
                                     O_NFC,
                                     ":",
                                     O_NFC,
                                     " 1/1 n=1 ",
                                     O_NFC,
                                     ":",
                                     O_NFC,
                                     "\n  +:",
                                     EMPTY_SET,
                                     " 1/4 n=1 +:",
                                     EMPTY_SET,
                                     "\n  ",
                                     DESERET,
                                     ":",
                                     DESERET,
                                     " 1/1 n=1 ",
                                     DESERET,
                                     ":",
                                     DESERET,
                                     "\n  ",
                                     REFERENCE_MARK,
                                     ":",
                                     REFERENCE_MARK,
                                     " 8/8 n=5\n  ",
                                     SECTION_SIGN,
                                     ":",
                                     SECTION_SIGN,
                                     " 16/16 n=1 ",
                                     SECTION_SIGN,
                                     ":",
                                     SECTION_SIGN,
                                     "\n  ",
                                     ZHE,
                                     ":",
                                     ROMAN,
                                     " 1/1 n=1 ",
                                     ZHE,
                                     ":",
                                     ROMAN,
                                     "\n  1: 1 1 1 1 1 1 1\nfeasible ",
                                     O_NFC,
                                     ":",
                                     O_NFC,
                                     " +:",
                                     EMPTY_SET,
                                     " ",
                                     DESERET,
                                     ":",
                                     DESERET,
                                     " ",
                                     SECTION_SIGN,
                                     ":",
                                     SECTION_SIGN,
                                     " ",
                                     ZHE,
                                     ":",
                                     ROMAN,
                                     "\n"}));
}

// ы (U+044B) is no symbol of head().
constexpr const char* YERU = "\xD1\x8B";

// Runs a table of faulty grammars, each breaking one thing, and compares the complete message
// text, so an extra message fails a case as surely as a wrong one.
TEST(Utf8Grammar, MessagesNameTheWholeCharacter) {
  // One rule over ä:ä and ö:ö.
  const std::string rule = cat({"RULE |r| 1 2\n", AE, " ", O_NFC, "\n", AE, " ", O_NFC, "\n"});
  // The expected messages use a short form: E or W with the number, then @ and the line of the
  // grammar when the message has one. W242 concerns a finished rule and carries no line.
  struct Case {
    const char* what;
    std::string text;
    std::string messages;
  };
  const std::vector<Case> cases = {
      {"a repeat written decomposed",
       cat({"ALPHABET a ", AE, " a\xCC\x88\nNULL 0\nANY @\nBOUNDARY #\nEND\n"}),
       cat({"W205@1 Character is already in the alphabet: ", AE, "\n"})},
      {"NULL alphabetic", cat({"ALPHABET ", AE, "\nNULL ", AE, "x\n"}),
       cat({"E207@2 Value given for NULL symbol was already declared as alphabetic: ", AE, "\n"})},
      {"ANY alphabetic", cat({"ALPHABET ", DESERET, "\nANY ", DESERET, "\n"}),
       cat({"E212@2 Value given for ANY symbol was already declared as alphabetic: ", DESERET,
            "\n"})},
      {"a subset member outside", head() + cat({"SUBSET W a ", YERU, "\n"}),
       cat({"E224@6 Subset W contains a nonalphabetic character: ", YERU, "\n"})},
      {"a subset member twice", head() + cat({"SUBSET W ", AE, " a\xCC\x88\nEND\n"}),
       cat({"W225@6 Subset W already contains ", AE, "\n"})},
      {"a header outside", head() + cat({"RULE |r| 1 1\n", YERU, "\n"}),
       cat({"E236@7 Lexical character not in alphabet: ", YERU, "\n"})},
      {"a state indicator", head() + rule + cat({"1", ZHE, " 1 1\n"}),
       cat({"E234@9 Expected final (:) or nonfinal (.) state indicator: ", ZHE, "\n"})},
      {"a state table entry", head() + rule + cat({"1: ", ROMAN, "\n"}),
       cat({"E238@9 Nonnumeric character in state table: ", ROMAN, "\n"})},
      {"a pair no column holds",
       head() + rule + cat({"1: 1 1\nRULE |s| 1 1\n", AE, "\n", AE, "\n1: 1\nEND\n"}),
       cat({"W242 RULE 2 (s) - ", O_NFC, ":", O_NFC, " not specified by any column\n"})},
      // The column counts characters: the bad byte is the seventh.
      {"an invalid byte", head() + cat({"RULE |r| 1 2\n", AE, " ", O_NFC, " ", ZHE, " \xFF\n"}),
       "E245@7 Invalid UTF-8 at column 7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The loaded flag is left unchecked because the table mixes warnings, which let a load go on,
    // with errors, which end it.
    const testing::LoadResult result = load_text(c.text, ';', Encoding::UTF8);
    EXPECT_EQ(result.messages, c.messages);
  }
}

// An alphabet of `count` characters from U+4E00 on, one token each.
std::string wide_alphabet(int count) {
  // Each character gets a blank before it, so the alphabet is a single line and a message about it
  // carries @1.
  std::string text = "ALPHABET";
  for (int c = 0; c < count; ++c) {
    text += ' ';
    // The characters from U+4E00 on are ideographs without canonical decompositions, so NFC
    // neither merges nor splits them and the alphabet size equals count.
    append_char(text, static_cast<char32_t>(0x4E00 + c));
  }
  return text + "\nNULL 0\nANY @\nBOUNDARY #\nEND\n";
}

// Checks both sides of the limit. Exactly 10,000 characters load without a message; one more
// brings warning W204 and an alphabet cut at the limit rather than one that grows past it.
TEST(Utf8Grammar, AnAlphabetHoldsUpToTenThousandCharacters) {
  const testing::LoadResult most = load_text(wide_alphabet(10000), ';', Encoding::UTF8);
  EXPECT_TRUE(most.loaded);
  EXPECT_EQ(most.messages, "");
  EXPECT_EQ(most.rules.alphabet.size(), MAX_UTF8_ALPHABET_CHARACTERS);
  const testing::LoadResult more = load_text(wide_alphabet(10001), ';', Encoding::UTF8);
  EXPECT_EQ(more.messages, "W204@1 Too many characters in the alphabet\n");
  EXPECT_EQ(more.rules.alphabet.size(), MAX_UTF8_ALPHABET_CHARACTERS);
}

// Rules that take every letter of head() as itself, + as nothing.
std::string identity_rules() {
  // The eight columns are the seven letters of head() in alphabet order and then BOUNDARY. The +
  // stands over ∅, so a lexical form may hold a + that the word does not show. The name must stay
  // written |pairs|, because the delimiter test searches for that text to replace it.
  return head() + cat({"RULE |pairs| 1 8\na ",
                       AE,
                       " ",
                       ZHE,
                       " ",
                       ROMAN,
                       " ",
                       DESERET,
                       " ",
                       O_NFC,
                       " + ",
                       SECTION_SIGN,
                       "\na ",
                       AE,
                       " ",
                       ZHE,
                       " ",
                       ROMAN,
                       " ",
                       DESERET,
                       " ",
                       O_NFC,
                       " ",
                       EMPTY_SET,
                       " ",
                       SECTION_SIGN,
                       "\n1: 1 1 1 1 1 1 1 1\nEND\n"});
}

// Recognizes one word and joins its analyses as lexical form, slash and gloss, with " | " between
// them. No analysis gives an empty string, and so does a word that ends in an error; the two are
// told apart only through errors, which receives everything written to the stream when it is not
// null.
std::string analyses(Recognizer& recognizer, const std::string& word,
                     std::string* errors = nullptr) {
  testing::CapturedStream err;
  std::string out;
  for (const RecognitionResult& r : recognizer.recognize(word, false, nullptr, err.get()))
    out += (out.empty() ? "" : " | ") + r.lexical_form + "/" + r.gloss;
  if (errors) *errors = err.contents();
  return out;
}

// Follows decomposed spelling from the lexicon text into the stored form and the analyses.
// Comparing with O_NFC throughout means that any place which kept the two-character spelling would
// show up as a different string.
TEST(Utf8Grammar, DecomposedGrammarsAndWordsMeetInNfc) {
  // Forms written decomposed and precomposed; a BOUNDARY continuation of
  // two bytes; the NULL symbol of three bytes as a null morpheme.
  const std::string lexicon =
      cat({"ALTERNATION S Suffix\nLEXICON INITIAL\n", ZHE, O_NFD, " S \"N1\"\n", DESERET, O_NFC,
           " ", SECTION_SIGN, " \"N2\"\nLEXICON Suffix\n+", AE, " ", SECTION_SIGN, " \"+PL\"\n",
           EMPTY_SET, " ", SECTION_SIGN, " \"\"\nEND\n"});
  const auto language = testing::load_language_text(identity_rules(), lexicon, Encoding::UTF8);
  ASSERT_EQ(language->lexicon.entries[0].form, cat({ZHE, O_NFC}));  // kept in NFC
  Recognizer recognizer(*language);
  // The first entry continues into Suffix, whose ∅ entry adds neither letters nor gloss, so the
  // bare word ends with N1 alone.
  EXPECT_EQ(analyses(recognizer, cat({ZHE, O_NFC})), cat({ZHE, O_NFC, "/N1"}));
  // Here the suffix +ä is taken: + pairs with ∅ and uses up nothing of the word, so жöä is
  // analysed as жö+ä, with the glosses N1 and +PL run together.
  EXPECT_EQ(analyses(recognizer, cat({ZHE, O_NFC, AE})), cat({ZHE, O_NFC, "+", AE, "/N1+PL"}));
  EXPECT_EQ(analyses(recognizer, cat({DESERET, O_NFC})), cat({DESERET, O_NFC, "/N2"}));
  // A character of the word outside the alphabet is named whole.
  std::string errors;
  // The first letter ж is valid, so the message has to pick out the second character while still
  // quoting the whole word.
  EXPECT_EQ(analyses(recognizer, cat({ZHE, YERU}), &errors), "");
  EXPECT_EQ(errors, cat({"\nERROR 800:\n    Form [ ", ZHE, YERU,
                         " ] contains character not in alphabet: ", YERU, "\n\n"}));
}

// A name or gloss is opened by whatever character comes first and runs to the next occurrence of
// that same character. With ö as C3 B6 and ä as C3 A4, a reader that compared single bytes would
// end the name öpäirsö at the C3 of ä and leave only "p".
TEST(Utf8Grammar, NameAndGlossDelimitersAreWholeCharacters) {
  // The delimiters ö and ä share their first byte with ä and ö inside the
  // name and the gloss; a 4-byte delimiter closes the second gloss.
  std::string rules = identity_rules();
  // The 7 is the length of |pairs|, so the delimiters are replaced together with the name.
  rules.replace(rules.find("|pairs|"), 7, cat({O_NFC, "p", AE, "irs", O_NFC}));
  const std::string lexicon =
      cat({"LEXICON INITIAL\n", ZHE, " ", SECTION_SIGN, " ", AE, "N", O_NFC, AE, " after\n", AE,
           " ", SECTION_SIGN, " ", DESERET, "N2", DESERET, "\nEND\n"});
  const auto language = testing::load_language_text(rules, lexicon, Encoding::UTF8);
  ASSERT_TRUE(language);
  EXPECT_EQ(language->rules.rules[0].name, cat({"p", AE, "irs"}));
  Recognizer recognizer(*language);
  // The gloss runs from the first ä to the next, which leaves Nö; the word "after" behind the
  // closing delimiter is not part of it.
  EXPECT_EQ(analyses(recognizer, ZHE), cat({ZHE, "/N", O_NFC}));
  EXPECT_EQ(analyses(recognizer, AE), cat({AE, "/N2"}));
}

// Rule 1 makes ö:ö feasible while rule 2 has no column for it. The load still succeeds, since that
// gap is only a warning there, and the error comes once a word makes the recognizer try the pair.
TEST(Utf8Grammar, APairWithoutAColumnIsNamedWholeWhenTried) {
  // Rule 2 has no column for ö:ö.
  const std::string rules = head() + cat({"RULE |r| 1 3\n",
                                          AE,
                                          " ",
                                          O_NFC,
                                          " ",
                                          SECTION_SIGN,
                                          "\n",
                                          AE,
                                          " ",
                                          O_NFC,
                                          " ",
                                          SECTION_SIGN,
                                          "\n1: 1 1 1\nRULE |s| 1 2\n",
                                          AE,
                                          " ",
                                          SECTION_SIGN,
                                          "\n",
                                          AE,
                                          " ",
                                          SECTION_SIGN,
                                          "\n1: 1 1\nEND\n"});
  // The only entry is ö itself, so recognizing ö must try the pair ö:ö.
  const std::string lexicon = cat({"LEXICON INITIAL\n", O_NFC, " ", SECTION_SIGN, " \"x\"\n"});
  const auto language = testing::load_language_text(rules, lexicon, Encoding::UTF8);
  Recognizer recognizer(*language);
  std::string errors;
  EXPECT_EQ(analyses(recognizer, O_NFC, &errors), "");
  // Rules are numbered from 1 in messages, so RULE 2 is the one named s. The pair is printed as
  // two whole characters, and no analysis is returned beside the error.
  EXPECT_EQ(errors, cat({"\nERROR 801:\n    RULE 2 is invalid - input ", O_NFC, ":", O_NFC,
                         " is not specified by any column\n\n"}));
}

TEST(Utf8Grammar, AFormLetterOutsideTheAlphabetIsNamedWhole) {
  // The loaders are called directly because load_language_text would record a test failure when
  // the lexicon is refused, which is the outcome wanted here.
  MemoryFileSystem files;
  files.add_file("x.rul", identity_rules());
  files.add_file("x.lex", cat({"LEXICON INITIAL\n", AE, YERU, " # \"x\"\n"}));
  Language language;
  testing::CapturedStream err;
  // The rules go first, as the form is checked against their alphabet. Both loads write to the
  // same stream, so the exact comparison below also requires that the rules load without a
  // message.
  ASSERT_TRUE(load_rules(files, "x.rul", language.rules, ';', err.get(), false, Encoding::UTF8));
  EXPECT_FALSE(load_lexicon(files, "x.lex", language, ';', err.get(), false, Encoding::UTF8));
  EXPECT_EQ(err.contents(), cat({"\nERROR 312 on line 2 of x.lex:\n    Form contains character "
                                 "not in alphabet: ",
                                 YERU, "\n\n"}));
}

// Builds a grammar and a lexicon of the given size in memory, loads them through the real loaders,
// and checks both the analyses and the pair numbers of the rule machine for sizes on either side
// of 1,024.
TEST(Utf8Grammar, ALanguageOfAThousandCharactersRecognizes) {
  // Each character maps to itself; a form is two neighbours of the
  // alphabet. Past 1,024 symbols the rule machine keeps its pairs in a map.
  for (const int count : {1000, 1500}) {
    SCOPED_TRACE(std::to_string(count) + " characters");
    std::string letters;
    for (int c = 0; c < count; ++c) append_char(letters, static_cast<char32_t>(0x4E00 + c));
    // Every character from U+4E00 on in these ranges takes three bytes in UTF-8, so character c
    // starts at byte 3c: nth(2) is bytes 6 to 8. A range with shorter or longer characters would
    // break this.
    const auto nth = [&](int c) { return letters.substr(3 * static_cast<std::size_t>(c), 3); };
    std::string rules = "ALPHABET " + letters + "\nNULL 0\nANY @\nBOUNDARY #\n";
    rules += "RULE |pairs| 1 " + std::to_string(count + 1) + "\n";
    // The lexical and the surface header are the same line written twice, which makes each column
    // a letter over itself and the last one #:#.
    for (int side = 0; side < 2; ++side) {
      for (int c = 0; c < count; ++c) rules += nth(c) + " ";
      rules += "#\n";
    }
    rules += "1:";
    // The loop runs to count inclusive because # adds a column: 1,000 letters need 1,001 entries
    // in the state row.
    for (int c = 0; c <= count; ++c) rules += " 1";
    rules += "\nEND\n";
    std::string lexicon = "LEXICON INITIAL\n";
    // Form c joins characters c and c+1, so there are count - 1 forms and the last one for 1,000
    // characters is w998.
    for (int c = 0; c + 1 < count; ++c) {
      lexicon += nth(c) + nth(c + 1) + " # \"w" + std::to_string(c) + "\"\n";
    }
    lexicon += "END\n";
    const auto language = testing::load_language_text(rules, lexicon, Encoding::UTF8);
    ASSERT_EQ(language->rules.alphabet.size(), static_cast<std::size_t>(count));
    // Each column heads a pair of its own, so the feasible pairs are the letters and #:#.
    ASSERT_EQ(language->rules.feasible_count, count + 1);
    Recognizer recognizer(*language);
    const RuleMachine& machine = recognizer.rule_machine();
    // Each index needs a right-hand neighbour to form a word, and 998 is the highest that has one
    // when count is 1,000.
    for (const int c : {0, 1, 255, 256, 511, 998}) {
      const std::string word = nth(c) + nth(c + 1);
      EXPECT_EQ(analyses(recognizer, word), word + "/w" + std::to_string(c));
      const auto symbol = static_cast<Symbol>(0x4E00 + c);
      EXPECT_EQ(machine.pair_of(symbol, symbol), c);  // pair c is column c
      // A letter over its neighbour heads no column, so the lookup must answer -1 and not the
      // number of a nearby pair.
      EXPECT_EQ(machine.pair_of(symbol, symbol + 1), -1);
    }
    // Both letters are known and their pairs feasible, but the forms only join a character to the
    // one after it, so the reversed order must find nothing.
    EXPECT_EQ(analyses(recognizer, nth(1) + nth(0)), "");
  }
}

}  // namespace
}  // namespace varno
