// Cross-checks the recognizer against a plain recursive search written
// straight from the algorithm: the rules stepped by looking for the leftmost
// column whose expansion holds each pair, the buffers copied at every level, nothing
// remembered. On random small languages both must give the same results in
// the same order (repeats dropped) and the same messages, with the
// recognizer's memory of what lies below a position on from the first step
// and as it is by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "recognizer/recognizer.h"
#include "recognizer/recognizer_messages.h"
#include "recognizer/test_language.h"
#include "support/capture.h"

namespace varno {
namespace {

class ReferenceSearch {
 public:
  ReferenceSearch(const Language& language, std::FILE* err)
      : rules_(language.rules), lexicon_(language.lexicon), err_(err) {}

  RecognitionResults recognize(const std::string& word) {
    results_.clear();
    word_text_ = word;
    word_ = rules_.symbols_of(word);
    warned_ = false;
    calls_ = 0;
    path_.clear();
    for (const Symbol c : word_) {
      if (!rules_.is_form_symbol(c)) return {};  // reported by the engine's own check
    }
    std::vector<int> states(rules_.rules.size(), 1);
    if (boundary_feasible() && step(rules_.boundary_symbol, rules_.boundary_symbol, states) != 0) {
      return {};
    }
    const std::int32_t initial = lexicon_.initial_section;
    if (lexicon_.sections[initial].tree.empty()) {
      report_message(err_, MessageKind::Error, recognizer_message(803), std::nullopt, nullptr,
                     lexicon_.sections[initial].name.c_str());
      return {};
    }
    path_.push_back({initial, 0, states});
    search(0, SymbolString(), states, initial, LetterTree::ROOT, "");
    return results_;
  }

  // False when the last search gave up: without a memory some random
  // languages take exponentially many steps.
  bool finished() const { return calls_ <= MAX_CALLS; }

 private:
  static constexpr long MAX_CALLS = 200000;

  struct Entered {
    std::int32_t section;
    std::size_t input;
    std::vector<int> states;
  };

  bool boundary_feasible() const {
    return rules_.feasible_lexical.find(rules_.boundary_symbol) != SymbolString::npos;
  }

  // A column holds the pairs of its expansion.
  static bool holds(const RuleColumn& column, Symbol lex, Symbol surf) {
    for (std::size_t p = 0; p < column.pairs_lexical.size(); ++p) {
      if (column.pairs_lexical[p] == lex && column.pairs_surface[p] == surf) return true;
    }
    return false;
  }

  int step(Symbol lex, Symbol surf, std::vector<int>& states) const {
    for (std::size_t r = 0; r < rules_.rules.size(); ++r) {
      const Rule& rule = rules_.rules[r];
      int column = -1;
      for (std::size_t c = 0; c < rule.columns.size() && column < 0; ++c) {
        if (holds(rule.columns[c], lex, surf)) column = static_cast<int>(c);
      }
      if (column < 0) {
        report_message(err_, MessageKind::Error, recognizer_message(801), std::nullopt, nullptr,
                       static_cast<int>(r) + 1, rules_.message_text(lex),
                       rules_.message_text(surf));
        return static_cast<int>(r) + 1;
      }
      const int next = rule.next_state(states[r], column);
      if (next == 0) return static_cast<int>(r) + 1;
      states[r] = next;
    }
    return 0;
  }

  bool all_final(const std::vector<int>& states) const {
    for (std::size_t r = 0; r < states.size(); ++r) {
      if (!rules_.rules[r].is_final(states[r])) return false;
    }
    return true;
  }

  int search(std::size_t input, SymbolString lexical, const std::vector<int>& states,
             std::int32_t section, std::int32_t node, std::string gloss) {
    if (++calls_ > MAX_CALLS) return 0;
    const LetterTree& tree = lexicon_.sections[section].tree;
    const Symbol null = rules_.null_symbol;
    int count = 0;
    bool continued = false;
    for (std::int32_t e = tree.item(node); e != NO_ENTRY; e = lexicon_.entries[e].next_same_form) {
      const LexiconEntry& entry = lexicon_.entries[e];
      if (entry.continuation >= 0 && entry.continuation < lexicon_.alternation_count()) {
        for (const std::int32_t member :
             lexicon_.alternations[entry.continuation].member_sections) {
          continued = true;
          const LexiconSection& target = lexicon_.sections[member];
          if (target.tree.empty()) {
            report_message(err_, MessageKind::Error, recognizer_message(803), std::nullopt, nullptr,
                           target.name.c_str());
            continue;
          }
          bool cycle = false;
          for (const Entered& on_path : path_) {
            cycle = cycle || (on_path.section == member && on_path.input == input &&
                              on_path.states == states);
          }
          if (cycle) {
            if (!warned_) {
              warned_ = true;
              report_message(err_, MessageKind::Warning, recognizer_message(805), std::nullopt,
                             nullptr, word_text_.c_str(), target.name.c_str());
            }
            continue;
          }
          path_.push_back({member, input, states});
          count += search(input, lexical, states, member, LetterTree::ROOT, gloss + entry.gloss);
          path_.pop_back();
        }
      } else if (input == word_.size()) {
        std::vector<int> copy = states;
        if (boundary_feasible() &&
            step(rules_.boundary_symbol, rules_.boundary_symbol, copy) != 0) {
          continue;
        }
        if (!all_final(copy)) continue;
        ++count;
        SymbolString form = lexical;
        if (null != 0) std::erase(form, null);
        const RecognitionResult found{rules_.text_of(form), gloss + entry.gloss};
        if (std::find(results_.begin(), results_.end(), found) == results_.end()) {
          results_.push_back(found);
        }
      }
    }
    for (std::size_t k = 0; null != 0 && k < rules_.feasible_lexical.size(); ++k) {
      if (rules_.feasible_surface[k] != null) continue;
      const Symbol x = rules_.feasible_lexical[k];
      const std::int32_t child = tree.child(node, x);
      if (child == NO_NODE) continue;
      std::vector<int> copy = states;
      if (step(x, null, copy) != 0) continue;
      count += search(input, lexical + x, copy, section, child, gloss);
    }
    if (count == 0) continued = false;
    for (std::size_t k = 0; input < word_.size() && k < rules_.feasible_lexical.size(); ++k) {
      if (rules_.feasible_surface[k] != word_[input]) continue;
      const Symbol x = rules_.feasible_lexical[k];
      const bool is_letter = tree.child(node, x) != NO_NODE;
      if (!is_letter && !(null != 0 && x == null && !continued)) continue;
      std::vector<int> copy = states;
      if (step(x, word_[input], copy) != 0) continue;
      const std::int32_t next = null != 0 && x == null ? node : tree.child(node, x);
      count += search(input + 1, lexical + x, copy, section, next, gloss);
    }
    if (null != 0) {
      const std::int32_t child = tree.child(node, null);
      if (child != NO_NODE) count += search(input, lexical, states, section, child, gloss);
    }
    return count;
  }

  const RuleSet& rules_;
  const Lexicon& lexicon_;
  std::FILE* err_;
  std::string word_text_;
  SymbolString word_;
  bool warned_ = false;
  long calls_ = 0;
  std::vector<Entered> path_;
  RecognitionResults results_;
};

// A random language over a, b, c with NULL 0 and BOUNDARY #: one to three
// rules of one or two states over a random choice of feasible pairs (some
// rules miss some pairs), and up to four sections linked by random classes.
// Null morphemes with glosses of their own link the sections into cycles
// that consume nothing, so that a memory which forgot what the cycle guard
// depends on would lose or add analyses.
// The random languages' letters, NULL and BOUNDARY as characters of two,
// three and four bytes in UTF-8 (U+00E4, U+0436, U+2188, U+2205, U+10428);
// everything else of `text` as it stands.
std::string in_utf8(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case 'a':
        out += "\xC3\xA4";
        break;
      case 'b':
        out += "\xD0\xB6";
        break;
      case 'c':
        out += "\xE2\x86\x88";
        break;
      case '0':
        out += "\xE2\x88\x85";
        break;
      case '#':
        out += "\xF0\x90\x90\xA8";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// With `utf8`, the same language (for the same random numbers) with its
// symbols, forms and glosses written as in_utf8 writes them, as a UTF-8 run
// reads them.
Language random_language(std::mt19937& random, bool utf8 = false) {
  const auto text = [&](std::string_view s) { return utf8 ? in_utf8(s) : std::string(s); };
  const Encoding encoding = utf8 ? Encoding::UTF8 : Encoding::BYTES;
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::pair<char, char>> candidates = {
      {'a', 'a'}, {'b', 'b'}, {'c', 'c'}, {'a', '0'}, {'b', '0'},
      {'0', 'a'}, {'0', 'b'}, {'a', 'b'}, {'b', 'a'}, {'#', '#'}};
  std::vector<testing::PairRule> rules;
  const int rule_count = 1 + pick(3);
  for (int r = 0; r < rule_count; ++r) {
    testing::PairRule rule{"r" + std::to_string(r), "", "", {}};
    for (const auto& [lex, surf] : candidates) {
      if (pick(10) < 7) {
        rule.lexical += lex;
        rule.surface += surf;
      }
    }
    if (rule.lexical.empty()) rule.lexical = rule.surface = "a";
    rule.lexical = text(rule.lexical);
    rule.surface = text(rule.surface);
    const int states = 1 + pick(2);
    for (int s = 0; s < states; ++s) {
      testing::StateRow row{pick(3) != 0, {}};
      for (std::size_t c = decode_symbols(rule.lexical, encoding).size(); c > 0; --c) {
        row.next.push_back(static_cast<std::int16_t>(pick(5) == 0 ? 0 : 1 + pick(states)));
      }
      rule.rows.push_back(row);
    }
    rules.push_back(rule);
  }
  Language language;
  testing::set_rules(language.rules, text("abc"), utf8 ? U'\u2205' : U'0',
                     utf8 ? U'\U00010428' : U'#', rules, encoding);
  const std::vector<std::string> names = {"INITIAL", "S1", "S2", "S3"};
  const int alternations = 1 + pick(3);
  for (int a = 0; a < alternations; ++a) {
    std::vector<std::string> members;
    for (int m = pick(3); m > 0; --m) members.push_back(names[static_cast<std::size_t>(pick(4))]);
    testing::add_alternation_with(language.lexicon, "A" + std::to_string(a), members);
  }
  for (const std::string& name : names) {
    std::vector<testing::EntrySpec> entries;
    for (int e = pick(5); e > 0; --e) {
      std::string form;
      for (int n = 1 + pick(3); n > 0; --n) form += "abc0"[pick(4)];
      const std::string continuation =
          pick(3) == 0 ? "#" : "A" + std::to_string(pick(alternations));
      entries.push_back({text(form), continuation, text(name + form)});
    }
    for (int e = pick(3); e > 0; --e) {
      entries.push_back({text(e == 1 ? "0" : "00"), "A" + std::to_string(pick(alternations)),
                         name + "-null" + std::to_string(e)});
    }
    testing::add_entries(language.lexicon, name, entries, encoding);
  }
  testing::finish_lexicon(language.lexicon);
  return language;
}

// A word of up to five letters of the random languages' alphabet.
std::string random_word(std::mt19937& random) {
  std::string word;
  for (int n = static_cast<int>(random() % 6); n > 0; --n) word += "abc"[random() % 3];
  return word;
}

TEST(RecognizerReference, AgreesWithAPlainRecursiveSearch) {
  std::mt19937 random(20261222);
  int analysed = 0;
  int unfinished = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const Language language = random_language(random);
    Recognizer recognizer(language);
    Recognizer remembering(language);
    remembering.set_memory_after_steps(0);
    for (int w = 0; w < 12; ++w) {
      const std::string word = random_word(random);
      SCOPED_TRACE("trial " + std::to_string(trial) + " word '" + word + "'");
      testing::CapturedStream reference_err;
      ReferenceSearch reference(language, reference_err.get());
      const RecognitionResults expected = reference.recognize(word);
      if (!reference.finished()) {
        ++unfinished;
        continue;
      }
      for (Recognizer* fast : {&recognizer, &remembering}) {
        SCOPED_TRACE(fast == &recognizer ? "memory as by default" : "memory from the first step");
        testing::CapturedStream fast_err;
        const RecognitionResults found = fast->recognize(word, false, nullptr, fast_err.get());
        ASSERT_EQ(testing::dump_results(found), testing::dump_results(expected));
        ASSERT_EQ(fast_err.contents(), reference_err.contents());
      }
      if (!expected.empty()) ++analysed;
    }
  }
  // The random languages must analyse a fair share of the words, or the
  // comparison would prove little.
  EXPECT_GT(analysed, 150);
  EXPECT_LT(unfinished, 100);
}

// The search with each node's NULL-surface pairs worked out at load against
// the plain one that tries them all at every frame: the same results in the
// same order, the same messages and the same trace, word for word.
TEST(RecognizerReference, FastAndPlainSearchesAgreeToTheTrace) {
  std::mt19937 random(20261224);
  int analysed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const Language language = random_language(random);
    Recognizer fast(language);
    Recognizer plain(language);
    plain.set_plain_search(true);
    for (int w = 0; w < 12; ++w) {
      const std::string word = random_word(random);
      SCOPED_TRACE("trial " + std::to_string(trial) + " word '" + word + "'");
      // The trace runs without the memory: only searches of bounded size.
      testing::CapturedStream reference_err;
      ReferenceSearch reference(language, reference_err.get());
      reference.recognize(word);
      for (const bool trace : {false, true}) {
        if (trace && !reference.finished()) continue;
        testing::CapturedStream fast_err, fast_log, plain_err, plain_log;
        const RecognitionResults found =
            fast.recognize(word, trace, fast_log.get(), fast_err.get());
        const RecognitionResults expected =
            plain.recognize(word, trace, plain_log.get(), plain_err.get());
        ASSERT_EQ(testing::dump_results(found), testing::dump_results(expected));
        ASSERT_EQ(fast_err.contents(), plain_err.contents());
        ASSERT_EQ(fast_log.contents(), plain_log.contents());
        if (!trace && !expected.empty()) ++analysed;
      }
    }
  }
  EXPECT_GT(analysed, 150);
}

// Look-aheads cut short by their bounds (records coarsened, nodes left to
// the search's own test) against the plain search: the same results and
// messages, word for word.
TEST(RecognizerReference, BoundedLookAheadsAgreeWithThePlainSearch) {
  const LookAheadBounds bounds[] = {
      {.max_sets = 3},
      {.full_nodes = 0, .small_section = 0, .covered_depth = 0},
      {.full_nodes = 0, .small_section = 6, .covered_depth = 1},
  };
  std::mt19937 random(20261225);
  int analysed = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const Language language = random_language(random);
    const RuleMachine machine(language.rules);
    const SearchTrees trees = make_search_trees(language);
    Recognizer plain(language);
    plain.set_plain_search(true);
    std::vector<LookAhead> look_aheads;
    for (const LookAheadBounds& b : bounds) {
      look_aheads.emplace_back(language.lexicon, trees, machine, language.rules.null_symbol, b);
    }
    for (int w = 0; w < 12; ++w) {
      const std::string word = random_word(random);
      SCOPED_TRACE("trial " + std::to_string(trial) + " word '" + word + "'");
      testing::CapturedStream plain_err;
      const RecognitionResults expected = plain.recognize(word, false, nullptr, plain_err.get());
      for (std::size_t b = 0; b < look_aheads.size(); ++b) {
        SCOPED_TRACE("bounds " + std::to_string(b));
        Recognizer fast(language, machine, trees, look_aheads[b]);
        testing::CapturedStream fast_err;
        const RecognitionResults found = fast.recognize(word, false, nullptr, fast_err.get());
        ASSERT_EQ(testing::dump_results(found), testing::dump_results(expected));
        ASSERT_EQ(fast_err.contents(), plain_err.contents());
      }
      if (!expected.empty()) ++analysed;
    }
  }
  EXPECT_GT(analysed, 50);
}

// A language and its image under a mapping of its letters, NULL and
// BOUNDARY to characters of several bytes, read as UTF-8: the image's
// analyses and trace are the original's under the mapping, word for word,
// with the memory from the first step too (it keeps lengths of text).
TEST(RecognizerReference, AUtf8ImageOfALanguageAnalysesAsTheLanguageDoes) {
  int analysed = 0;
  for (unsigned trial = 0; trial < 200; ++trial) {
    std::mt19937 plain_random(7000 + trial);
    std::mt19937 image_random(7000 + trial);
    const Language plain = random_language(plain_random);
    const Language image = random_language(image_random, true);
    Recognizer original(plain);
    Recognizer mapped(image);
    Recognizer remembering(image);
    remembering.set_memory_after_steps(0);
    // Searches that grow beyond this are cut (WARNING 806) where the memory
    // decides, and such words are passed over.
    for (Recognizer* r : {&original, &mapped, &remembering}) r->set_step_bound(20000);
    std::mt19937 words(trial);
    for (int w = 0; w < 12; ++w) {
      const std::string word = random_word(words);
      SCOPED_TRACE("trial " + std::to_string(trial) + " word '" + word + "'");
      testing::CapturedStream plain_err, plain_log;
      const RecognitionResults expected =
          original.recognize(word, true, plain_log.get(), plain_err.get());
      if (plain_err.contents().find("WARNING 806") != std::string::npos) continue;
      RecognitionResults expected_image;
      for (const RecognitionResult& result : expected) {
        expected_image.push_back({in_utf8(result.lexical_form), in_utf8(result.gloss)});
      }
      for (Recognizer* recognizer : {&mapped, &remembering}) {
        // The memory stays off under the trace.
        const bool trace = recognizer == &mapped;
        testing::CapturedStream err, log;
        const RecognitionResults found =
            recognizer->recognize(in_utf8(word), trace, log.get(), err.get());
        ASSERT_EQ(testing::dump_results(found), testing::dump_results(expected_image));
        if (trace) {
          ASSERT_EQ(log.contents(), in_utf8(plain_log.contents()));
        }
      }
      if (!expected.empty()) ++analysed;
    }
  }
  EXPECT_GT(analysed, 100);
}

}  // namespace
}  // namespace varno
