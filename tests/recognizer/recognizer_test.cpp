#include "recognizer/recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "recognizer/test_language.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::accept_all;
using testing::add_alternation_with;
using testing::add_entries;
using testing::dump_results;
using testing::finish_lexicon;
using testing::set_rules;

// Pairs in this order: identities, then +:0 and e:0 (lexical letters that
// leave no trace), y:i, 0:e (an inserted e) and the boundary.
Language make_order_language() {
  Language language;
  set_rules(language.rules, "abceisy+", '0', '#', {accept_all("abceisy+ey0#", "abceisy00ie#")});
  Lexicon& lexicon = language.lexicon;
  add_alternation_with(lexicon, "Suf", {"S1", "S2", "S3"});  // S3 never gets entries
  add_alternation_with(lexicon, "Nix", {"S3"});
  add_entries(lexicon, "INITIAL",
              {{"by", "Suf", "BY1"},
               {"by", "#", "BY2"},
               {"bye", "#", "BYE"},
               {"by0", "#", "BY0"},
               {"ab", "Suf", "AB"},
               {"cb", "Nix", "CB"},
               {"cb", "#", "CB2"}});
  add_entries(lexicon, "S1", {{"0", "#", "-one"}});
  add_entries(lexicon, "S2", {{"+", "#", "-cut"}, {"+s", "#", "-pl"}});
  finish_lexicon(lexicon);
  return language;
}

TEST(Recognizer, FindsEveryAnalysisInTheFixedOrder) {
  const Language language = make_order_language();
  Recognizer recognizer(language);
  struct Case {
    const char* word;
    const char* expected;
    int empty_sections;  // ERROR 803 for S3, once per entry into it
  };
  const Case cases[] = {
      // Members of the continuation class in member order, then the entry
      // ending the word, then e:0 into "bye", then the NULL letter of "by0".
      {"by", "by/BY1-one | by+/BY1-cut | by/BY2 | bye/BYE | by/BY0", 1},
      // y:i is tried for the surface i: the same analyses with lexical y.
      {"bi", "by/BY1-one | by+/BY1-cut | by/BY2 | bye/BYE | by/BY0", 1},
      // An entry with BOUNDARY continuation whose form ends early is passed over.
      {"bys", "by+s/BY1-pl", 1},
      // 0:e inside and after each member, e:0 then 0:e, e:e, 0:e at "by"
      // (NULL is a letter there), and the NULL letter before 0:e; each
      // analysis is kept where it is first found, its repeats are dropped.
      {"bye", "by/BY1-one | by+/BY1-cut | bye/BYE | by/BY2 | by/BY0", 2},
      // The continuation class found analyses at "ab", where NULL is no
      // letter: the lexical NULL is not tried there.
      {"abe", "ab/AB-one | ab+/AB-cut", 1},
      // The continuation class found nothing at "cb": the lexical NULL is.
      {"cbe", "cb/CB2", 2},
      {"b", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    testing::CapturedStream err;
    const RecognitionResults results = recognizer.recognize(c.word, false, nullptr, err.get());
    EXPECT_EQ(dump_results(results), c.expected);
    std::string expected_err;
    for (int i = 0; i < c.empty_sections; ++i) {
      expected_err += "\nERROR 803:\n    Lexicon section S3 is empty\n\n";
    }
    EXPECT_EQ(err.contents(), expected_err);
  }
}

TEST(Recognizer, TraceShowsEachMemberOfAThreeMemberClassInOrder) {
  const Language language = make_order_language();
  Recognizer recognizer(language);
  testing::CapturedStream log;
  testing::CapturedStream err;
  const RecognitionResults results = recognizer.recognize("bys", true, log.get(), err.get());
  EXPECT_EQ(dump_results(results), "by+s/BY1-pl");
  const std::string before =
      "        ENTERING LEXICON INITIAL\n"
      "        ENTERING LEXICON S1\n"
      "        BACKING UP FROM LEXICON S1 TO LEXICON INITIAL\n"
      "        ENTERING LEXICON S2\n"
      "\n    RESULT = by+s   BY1-pl\n\n"
      "        BACKING UP FROM LEXICON S2 TO LEXICON INITIAL\n"
      "        ENTERING LEXICON S3\n";
  const std::string after = "        BACKING UP FROM LEXICON S3 TO LEXICON INITIAL\n";
  EXPECT_EQ(log.contents(), before + after);
  EXPECT_EQ(err.contents(), before + "\nERROR 803:\n    Lexicon section S3 is empty\n\n" + after);
}

TEST(Recognizer, TraceShowsResultsWithTheirNullSymbols) {
  const Language language = make_order_language();
  Recognizer recognizer(language);
  testing::CapturedStream err;
  const RecognitionResults results = recognizer.recognize("cbe", true, nullptr, err.get());
  EXPECT_EQ(dump_results(results), "cb/CB2");
  EXPECT_NE(err.contents().find("\n    RESULT = cb0   CB2\n\n"), std::string::npos)
      << err.contents();
}

TEST(Recognizer, WritesNothingWithTheTraceOff) {
  const Language language = make_order_language();
  Recognizer recognizer(language);
  testing::CapturedStream log;
  testing::CapturedStream err;
  EXPECT_EQ(recognizer.recognize("ab", false, log.get(), err.get()).size(), 2u);
  EXPECT_EQ(log.contents(), "");
  EXPECT_EQ(err.contents(), "\nERROR 803:\n    Lexicon section S3 is empty\n\n");
}

// Rule "starts with b": state 1 before the word, 2 after the opening
// boundary, 3 inside the word, 4 after the closing boundary (the only final
// state). Columns #:# a:a b:b.
testing::PairRule starts_with_b() {
  return {"starts with b",
          "#ab",
          "#ab",
          {{false, {2, 0, 0}}, {false, {0, 0, 3}}, {false, {4, 3, 3}}, {true, {0, 0, 0}}}};
}

Language make_boundary_language(std::vector<testing::PairRule> rules) {
  Language language;
  set_rules(language.rules, "ab", '0', '#', rules);
  add_entries(language.lexicon, "INITIAL",
              {{"ba", "#", "BA"}, {"ab", "#", "AB"}, {"0", "#", "ZERO"}});
  finish_lexicon(language.lexicon);
  return language;
}

TEST(Recognizer, OffersTheBoundaryPairAroundTheWordWhenItIsFeasible) {
  const Language language = make_boundary_language({starts_with_b()});
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize("ba", false, nullptr, err.get())), "ba/BA");
  EXPECT_EQ(dump_results(recognizer.recognize("ab", false, nullptr, err.get())), "");
  // Without the closing boundary the rule would stay in state 2.
  EXPECT_EQ(dump_results(recognizer.recognize("", false, nullptr, err.get())), "");
  EXPECT_EQ(err.contents(), "");
}

TEST(Recognizer, StepsNoBoundaryPairWhenItIsNotFeasible) {
  // "ends in b" without a boundary column: the final states alone decide, and
  // the null morpheme recognizes the empty word.
  const Language language =
      make_boundary_language({{"ends in b", "ab", "ab", {{true, {2, 1}}, {false, {2, 1}}}}});
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize("ab", false, nullptr, err.get())), "ab/AB");
  EXPECT_EQ(dump_results(recognizer.recognize("ba", false, nullptr, err.get())), "");
  EXPECT_EQ(dump_results(recognizer.recognize("", false, nullptr, err.get())), "/ZERO");
  EXPECT_EQ(err.contents(), "");
}

TEST(Recognizer, RejectionAtTheInitialBoundaryGivesNoTrace) {
  testing::PairRule never = {"never", "#", "#", {{true, {0}}}};
  const Language language = make_boundary_language({starts_with_b(), never});
  Recognizer recognizer(language);
  testing::CapturedStream log;
  testing::CapturedStream err;
  EXPECT_TRUE(recognizer.recognize("ba", true, log.get(), err.get()).empty());
  EXPECT_EQ(log.contents(), "");
  EXPECT_EQ(err.contents(), "");
}

TEST(Recognizer, RuleTablesAnswerLikeTheirColumns) {
  const Language language = make_boundary_language({starts_with_b()});
  const Recognizer recognizer(language);
  testing::CapturedStream err;
  std::vector<std::int16_t> states = recognizer.start_states();
  EXPECT_EQ(recognizer.step_rules('#', '#', states, err.get()), 0);
  EXPECT_EQ(states, std::vector<std::int16_t>{2});
  EXPECT_EQ(recognizer.check_final_states(states), 1);
  EXPECT_EQ(recognizer.step_rules('a', 'a', states, err.get()), 1);  // blocked
  EXPECT_EQ(recognizer.step_rules('b', 'b', states, err.get()), 0);
  EXPECT_EQ(recognizer.step_rules('#', '#', states, err.get()), 0);
  EXPECT_EQ(recognizer.check_final_states(states), 0);
  // No column holds a pair that is not feasible.
  EXPECT_EQ(recognizer.step_rules('a', 'b', states, err.get()), 1);
  EXPECT_EQ(err.contents(),
            "\nERROR 801:\n    RULE 1 is invalid - input a:b is not specified by any column\n\n");
}

TEST(Recognizer, PairWithoutAColumnIsReportedAndRejected) {
  // Rules 2 and 3 have no column for b:b; rule 3 is not asked once rule 2
  // has rejected the pair.
  const Language language = make_boundary_language({accept_all("ab", "ab"),
                                                    {"gap", "a", "a", {{true, {1}}}},
                                                    {"later", "a", "a", {{true, {1}}}}});
  Recognizer recognizer(language);
  testing::CapturedStream err;
  const std::string error =
      "\nERROR 801:\n    RULE 2 is invalid - input b:b is not specified by any column\n\n";
  EXPECT_EQ(dump_results(recognizer.recognize("ba", false, nullptr, err.get())), "");
  EXPECT_EQ(err.contents(), error);
  // A step worked out once is reported again each time it is tried.
  EXPECT_EQ(dump_results(recognizer.recognize("ab", false, nullptr, err.get())), "");
  EXPECT_EQ(err.contents(), error + error);
}

TEST(Recognizer, WordCharacterOutsideTheAlphabet) {
  const Language language = make_order_language();
  Recognizer recognizer(language);
  testing::CapturedStream log;
  testing::CapturedStream err;
  EXPECT_TRUE(recognizer.recognize("byx\xe9", true, log.get(), err.get()).empty());
  EXPECT_EQ(err.contents(),
            "\nERROR 800:\n    Form [ byx\xe9 ] contains character not in alphabet: x\n\n");
  EXPECT_EQ(log.contents(), "Form [ byx\xe9 ] contains character not in alphabet: x\n");
  // The NULL symbol is a form character; without a log only the screen hears.
  EXPECT_TRUE(recognizer.check_word_characters("b0", nullptr, err.get()));
  EXPECT_FALSE(recognizer.check_word_characters("#", nullptr, err.get()));
}

TEST(Recognizer, NoInitialSectionAndInvalidMembers) {
  Language language = make_order_language();
  language.lexicon.alternations[1].member_sections.push_back(99);
  {
    Recognizer recognizer(language);
    testing::CapturedStream err;
    EXPECT_EQ(dump_results(recognizer.recognize("cb", false, nullptr, err.get())), "cb/CB2");
    EXPECT_EQ(err.contents(),
              "\nERROR 803:\n    Lexicon section S3 is empty\n\n"
              "\nERROR 802:\n    Invalid lexicon for recognizer\n\n");
  }
  language.lexicon.initial_section = NO_SECTION;
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_TRUE(recognizer.recognize("by", true, nullptr, err.get()).empty());
  EXPECT_EQ(err.contents(), "\nERROR 804:\n    Cannot recognize forms without a lexicon\n\n");
}

// A null morpheme that continues back to its own section: INITIAL -0-> Loop
// = {INITIAL, END}. Going round once more would start the same search again.
TEST(Recognizer, CutsAReturnToASectionWithNothingConsumedAndTheSameStates) {
  Language language;
  set_rules(language.rules, "ak", '0', '#', {accept_all("ak#", "ak#")});
  add_alternation_with(language.lexicon, "Loop", {"INITIAL", "END"});
  add_entries(language.lexicon, "INITIAL", {{"0", "Loop", "L"}, {"0", "Loop", "M"}});
  add_entries(language.lexicon, "END", {{"a", "#", "-a"}});
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize("a", false, nullptr, err.get())), "a/L-a | a/M-a");
  EXPECT_EQ(dump_results(recognizer.recognize("k", false, nullptr, err.get())), "");
  const std::string warning =
      "\nWARNING 805:\n    Form [ %s ] leads back to lexicon section INITIAL without "
      "consuming input; that path is not followed\n";
  auto expect = [&](const char* word) {
    std::string text = warning;
    return text.replace(text.find("%s"), 2, word);
  };
  // Once per word, though both null entries meet the cycle.
  EXPECT_EQ(err.contents(), expect("a") + expect("k"));
}

TEST(Recognizer, FollowsAReturnWithOtherStates) {
  // k:0 may be used twice: each return to INITIAL has new states, so the
  // loop is followed until the rule blocks it, with no warning.
  Language language;
  set_rules(language.rules, "ak", '0', '#',
            {accept_all("ak#k", "ak#0"),
             {"two k",
              "ak#k",
              "ak#0",
              {{true, {1, 1, 1, 2}}, {true, {2, 2, 2, 3}}, {true, {3, 3, 3, 0}}}}});
  add_alternation_with(language.lexicon, "Loop", {"INITIAL", "END"});
  add_entries(language.lexicon, "INITIAL", {{"k", "Loop", "K"}});
  add_entries(language.lexicon, "END", {{"a", "#", "-a"}});
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  EXPECT_EQ(dump_results(recognizer.recognize("a", false, nullptr, err.get())),
            "kka/KK-a | ka/K-a");
  EXPECT_EQ(err.contents(), "");
}

// Compounding: every "a" may be followed by another word.
Language make_compound_language() {
  Language language;
  set_rules(language.rules, "ab", '0', '#', {accept_all("ab#", "ab#")});
  add_alternation_with(language.lexicon, "More", {"INITIAL"});
  add_entries(language.lexicon, "INITIAL", {{"a", "More", "A"}, {"a", "#", "."}});
  finish_lexicon(language.lexicon);
  return language;
}

TEST(Recognizer, RecognizesAWordOfAMegabyte) {
  const Language language = make_compound_language();
  Recognizer recognizer(language);
  testing::CapturedStream err;
  const std::string word(1 << 20, 'a');
  RecognitionResults results;
  recognizer.recognize(word, false, nullptr, err.get(), results);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].lexical_form, word);
  EXPECT_EQ(results[0].gloss, std::string(word.size() - 1, 'A') + ".");
  recognizer.recognize(word + "b", false, nullptr, err.get(), results);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(err.contents(), "");
}

TEST(Recognizer, FindsChildrenAmongMoreThan64Letters) {
  // Letters past the 64th share filter bits with earlier ones, so some
  // children can only be told apart by their letters. Forms are filed last
  // letter first so that no node has its children in the alphabet's order.
  std::string alphabet;
  for (int b = 0x41; b < 0x41 + 100; ++b) alphabet.push_back(static_cast<char>(b));
  Language language;
  set_rules(language.rules, alphabet, '0', '#', {accept_all(alphabet + "#", alphabet + "#")});
  std::vector<testing::EntrySpec> entries;
  const auto second = [&](std::size_t i) { return alphabet[(i * 7) % 64]; };
  for (std::size_t i = alphabet.size(); i-- > 1;) {
    entries.push_back({std::string(1, alphabet[i]), "#", "one" + std::to_string(i)});
    entries.push_back({std::string{alphabet[i], second(i)}, "#", "two" + std::to_string(i)});
  }
  for (std::size_t j = 64; j-- > 0;) {  // 'A' gets 64 children with bits of their own
    entries.push_back({std::string{'A', alphabet[j]}, "#", "A" + std::to_string(j)});
  }
  add_entries(language.lexicon, "INITIAL", entries);
  finish_lexicon(language.lexicon);
  Recognizer recognizer(language);
  testing::CapturedStream err;
  RecognitionResults results;
  const auto gloss_of = [&](const std::string& word) {
    recognizer.recognize(word, false, nullptr, err.get(), results);
    return results.size() == 1 ? results[0].gloss : std::to_string(results.size()) + " results";
  };
  for (std::size_t i = 1; i < alphabet.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gloss_of(std::string(1, alphabet[i])), "one" + std::to_string(i));
    EXPECT_EQ(gloss_of(std::string{alphabet[i], second(i)}), "two" + std::to_string(i));
    EXPECT_EQ(gloss_of(std::string{alphabet[i], alphabet[(i * 7 + 1) % 64]}), "0 results");
  }
  for (std::size_t j = 0; j < 64; ++j) {
    EXPECT_EQ(gloss_of(std::string{'A', alphabet[j]}), "A" + std::to_string(j));
  }
  EXPECT_EQ(gloss_of(std::string{'A', alphabet[64]}), "0 results");
  EXPECT_EQ(err.contents(), "");
}

TEST(Recognizer, TwoLanguagesSideBySide) {
  const Language order = make_order_language();
  const Language compound = make_compound_language();
  Recognizer first(order);
  Recognizer second(compound);
  testing::CapturedStream err;
  RecognitionResults from_first;
  RecognitionResults from_second;
  first.recognize("bys", false, nullptr, err.get(), from_first);
  second.recognize("aa", false, nullptr, err.get(), from_second);
  EXPECT_EQ(dump_results(from_first), "by+s/BY1-pl");
  EXPECT_EQ(dump_results(from_second), "aa/A.");
  EXPECT_EQ(dump_results(second.recognize("by", false, nullptr, err.get())), "");
  EXPECT_EQ(dump_results(first.recognize("aa", false, nullptr, err.get())), "");
  EXPECT_EQ(dump_results(first.recognize("cb", false, nullptr, err.get())), "cb/CB2");
}

TEST(Recognizer, ThreadsShareOneRuleMachineAndOneSetOfTrees) {
  const Language language = make_order_language();
  const RuleMachine machine(language.rules);
  const SearchTrees trees = make_search_trees(language);
  const char* words[] = {"by", "bi", "bys", "bye", "abe", "cbe", "b", ""};
  std::vector<std::string> expected;
  {
    Recognizer own(language);
    testing::CapturedStream err;
    for (const char* word : words) {
      expected.push_back(dump_results(own.recognize(word, false, nullptr, err.get())));
    }
  }
  std::vector<std::vector<std::string>> found(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < found.size(); ++t) {
    threads.emplace_back([&, t] {
      Recognizer shared(language, machine, trees);
      std::FILE* sink = std::fopen("/dev/null", "w");
      for (int round = 0; round < 50; ++round) {
        for (const char* word : words) {
          const std::string dump = dump_results(shared.recognize(word, false, nullptr, sink));
          if (round == 0) found[t].push_back(dump);
        }
      }
      std::fclose(sink);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<std::string>& each : found) EXPECT_EQ(each, expected);
}

// The word loop keeps the results of a call only when the call wrote
// nothing; the flag must agree with the streams on every kind of output.
TEST(Recognizer, TellsWhetherTheLastCallWroteAnything) {
  const Language order = make_order_language();
  const Language gap =
      make_boundary_language({accept_all("ab", "ab"), {"gap", "a", "a", {{true, {1}}}}});
  const Language compound = make_compound_language();
  Recognizer in_order(order);
  Recognizer with_gap(gap);
  Recognizer compounds(compound);
  struct Case {
    Recognizer* recognizer;
    const char* word;
    bool trace;
    bool wrote;
  };
  const Case cases[] = {
      {&in_order, "bys", false, true},                                    // ERROR 803 on the way
      {&in_order, "cbe", false, true},                                    // 803 twice
      {&in_order, "b", false, false},                                     // no analysis, no message
      {&in_order, "", false, false},    {&in_order, "byx", false, true},  // ERROR 800
      {&in_order, "b", true, true},                                       // the trace
      {&with_gap, "ba", false, true},                                     // ERROR 801
      {&with_gap, "a", false, false},                                     // no analysis, no message
      {&compounds, "aa", false, false},                                   // analysed silently
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    testing::CapturedStream log;
    testing::CapturedStream err;
    c.recognizer->recognize(c.word, c.trace, log.get(), err.get());
    const bool written = !err.contents().empty() || !log.contents().empty();
    EXPECT_EQ(written, c.wrote);
    EXPECT_EQ(c.recognizer->last_call_wrote(), c.wrote);
  }
}

}  // namespace
}  // namespace varno
