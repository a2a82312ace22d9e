// Searches that grow without bound unless the recognizer remembers what it
// found below a position, drops repeated analyses as they come, and stops a
// word at its step bound. The grammars are the reproducers of the faults,
// on the example's rules; the CMake file also runs this suite under a
// timeout in seconds.
#include <gtest/gtest.h>

#include <string>

#include "recognizer/peak_memory.h"
#include "recognizer/recognizer.h"
#include "recognizer/test_language.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::add_alternation_with;
using testing::add_entries;
using testing::dump_results;
using testing::finish_lexicon;

Language with_example_rules() {
  Language language;
  testing::CapturedStream err;
  const std::string rules = std::string(VARNO_TEST_DIR) + "/../examples/tiru.rul";
  EXPECT_TRUE(load_rules(rules, language.rules, ';', err.get()));
  return language;
}

std::string cycle_warning(const std::string& word, const std::string& section) {
  return "\nWARNING 805:\n    Form [ " + word + " ] leads back to lexicon section " + section +
         " without consuming input; that path is not followed\n";
}

std::string step_warning(const std::string& word) {
  return "\nWARNING 806:\n    Form [ " + word +
         " ] needs more than 10000000 search steps; only the analyses found so far are kept\n";
}

// ALTERNATION A S T U, and null morphemes in every section: at each letter
// the search may pass through S, T and U in any order before going on, so
// without a memory each letter multiplies the work by about 15. `whole`
// adds the word itself as an entry, found before the null morphemes.
Language null_morphemes_across_sections(const std::string& whole) {
  Language language = with_example_rules();
  Lexicon& lexicon = language.lexicon;
  add_alternation_with(lexicon, "A", {"S", "T", "U"});
  std::vector<testing::EntrySpec> initial = {{"0", "A", ""}};
  if (!whole.empty()) initial.insert(initial.begin(), {whole, "#", "whole"});
  add_entries(lexicon, "INITIAL", initial);
  for (const char* section : {"S", "T", "U"}) {
    add_entries(lexicon, section, {{"0", "A", ""}, {"a", "A", ""}});
  }
  finish_lexicon(lexicon);
  return language;
}

TEST(RunawaySearch, NullMorphemesAcrossSectionsTakePolynomialTime) {
  const Language language = null_morphemes_across_sections("");
  Recognizer recognizer(language);
  const std::string word(40, 'a');  // 15^40 paths without the memory
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize(word, false, nullptr, err.get())), "");
  EXPECT_EQ(err.contents(), cycle_warning(word, "S"));
}

TEST(RunawaySearch, ASectionListedTwiceTakesPolynomialTime) {
  Language language = with_example_rules();
  add_alternation_with(language.lexicon, "A", {"S", "S"});
  add_entries(language.lexicon, "INITIAL", {{"a", "A", "i"}});
  add_entries(language.lexicon, "S", {{"a", "A", "s"}, {"a", "#", "."}});
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  const std::string word(60, 'a');  // 2^59 paths to the one analysis
  testing::CapturedStream err;
  const RecognitionResults results = recognizer.recognize(word, false, nullptr, err.get());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].lexical_form, word);
  EXPECT_EQ(results[0].gloss, "i" + std::string(58, 's') + ".");
  EXPECT_EQ(err.contents(), "");
}

TEST(RunawaySearch, RepeatsOfOneAnalysisAreDroppedAsTheyAreFound) {
  // 29 plus signs, each of which may pair with NULL or with a surface NULL
  // symbol of the word: C(29, 10) paths, one analysis.
  testing::restart_peak_memory();
  Language language = with_example_rules();
  const std::string form(29, '+');
  add_entries(language.lexicon, "INITIAL", {{form, "#", "x"}});
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize("0000000000", false, nullptr, err.get())),
            form + "/x");
  EXPECT_EQ(err.contents(), "");
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(testing::peak_memory_kb(), 512 * 1024);  // kilobytes; 2.9 GB when every repeat was kept
#endif
}

TEST(RunawaySearch, ManyFilingsOfOneMorphemeGiveOneAnalysis) {
  // As 2,000 inclusions of one file would: every entry twice 2,000 times,
  // 4,000,000 paths through the two sections.
  Language language = with_example_rules();
  add_alternation_with(language.lexicon, "Suffix", {"S"});
  std::vector<testing::EntrySpec> roots(2000, {"pok", "Suffix", "N(pot)"});
  std::vector<testing::EntrySpec> suffixes(2000, {"+ur", "#", "+PL"});
  add_entries(language.lexicon, "INITIAL", roots);
  add_entries(language.lexicon, "S", suffixes);
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize("pogur", false, nullptr, err.get())),
            "pok+ur/N(pot)+PL");
  EXPECT_EQ(err.contents(), "");
}

TEST(RunawaySearch, ManyDistinctAnalysesKeepTheirOrderAndLoseTheirRepeats) {
  // 20 roots of one form with glosses of their own, each suffix filed
  // twice: 40 paths, 20 analyses, more than are compared one by one.
  Language language = with_example_rules();
  add_alternation_with(language.lexicon, "Suffix", {"S"});
  std::vector<testing::EntrySpec> roots;
  std::string expected;
  for (int g = 0; g < 20; ++g) {
    roots.push_back({"pok", "Suffix", "N" + std::to_string(g)});
    expected += (g == 0 ? "" : " | ") + std::string("pok+ur/N") + std::to_string(g) + "+PL";
  }
  add_entries(language.lexicon, "INITIAL", roots);
  add_entries(language.lexicon, "S", {{"+ur", "#", "+PL"}, {"+ur", "#", "+PL"}});
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  for (int round = 0; round < 2; ++round) {  // the second word starts with an empty set
    EXPECT_EQ(dump_results(recognizer.recognize("pogur", false, nullptr, err.get())), expected);
  }
  EXPECT_EQ(err.contents(), "");
}

TEST(RunawaySearch, StopsAtTheStepBoundKeepingWhatItFound) {
  const std::string word(12, 'a');
  const Language language = null_morphemes_across_sections(word);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  testing::CapturedStream log;
  EXPECT_EQ(dump_results(recognizer.recognize(word, false, log.get(), err.get())), word + "/whole");
  EXPECT_EQ(err.contents(), cycle_warning(word, "S"));
  EXPECT_EQ(log.contents(), "");

  // Without its memory the same search meets the bound.
  recognizer.set_memory_after_steps(Recognizer::MAX_SEARCH_STEPS + 1);
  testing::CapturedStream bound_err;
  EXPECT_EQ(dump_results(recognizer.recognize(word, false, log.get(), bound_err.get())),
            word + "/whole");
  EXPECT_EQ(bound_err.contents(), cycle_warning(word, "S") + step_warning(word));
  EXPECT_EQ(log.contents(), "Form [ " + word +
                                " ] needs more than 10000000 search steps; only the analyses "
                                "found so far are kept\n");
  // The next word counts its steps afresh.
  testing::CapturedStream next_err;
  EXPECT_EQ(dump_results(recognizer.recognize("aaa", false, nullptr, next_err.get())), "");
  EXPECT_EQ(next_err.contents(), cycle_warning("aaa", "S"));
}

// The fuzz target lowers the bound; the warning names the bound in force.
TEST(RunawaySearch, ALowerStepBoundIsTheOneReported) {
  const std::string word(12, 'a');
  const Language language = null_morphemes_across_sections(word);
  Recognizer recognizer(language);
  recognizer.set_memory_after_steps(Recognizer::MAX_SEARCH_STEPS + 1);
  recognizer.set_step_bound(1000);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize(word, false, nullptr, err.get())), word + "/whole");
  EXPECT_EQ(err.contents(),
            cycle_warning(word, "S") + "\nWARNING 806:\n    Form [ " + word +
                " ] needs more than 1000 search steps; only the analyses found so far are kept\n");
}

}  // namespace
}  // namespace varno
