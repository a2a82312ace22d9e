// Why a word has the analyses it has, or none: the plain exhaustive search
// of the recognizer (no cache, no look-ahead, no memory between words), run
// again with a record of every path.
//
// For an analysed word the explanation gives each result's alignment of
// lexical and surface characters as pairs ("p:p o:o k:g +:0 u:u r:r") and
// the sections it passed through with the morpheme taken in each. For a
// word without analysis it says how far into the word the search got and,
// for the paths that got that far, the section, the lexical letters matched
// so far and what stopped each continuation there: a rule that rejected a
// pair (number, name, state, position), a rule left in a non-final state at
// the end, no entry continuing with the next letter, the end of the word
// where no entry ends, the word-boundary pair rejected, a section of an
// alternation that has no entries.
//
// The rules are stepped by the recognizer's own RuleMachine, so the
// explanation never disagrees with the search it explains.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/file_handle.h"
#include "lexicon/language.h"
#include "recognizer/recognition_result.h"
#include "recognizer/recognizer.h"

namespace varno {

// An explanation has at most this many lines, then one saying how many
// were left out.
inline constexpr std::size_t MAX_EXPLANATION_LINES = 40;

class ExplainingSearch {
 public:
  // `language` and `machine` (the recognizer's, built from it) must outlive
  // the search. A word's search stops after `max_steps` levels entered, as
  // the recognizer's does, saying so.
  ExplainingSearch(const Language& language, const RuleMachine& machine,
                   std::uint64_t max_steps = Recognizer::MAX_SEARCH_STEPS);

  // The explanation of `word`, each line beginning with "# ", without line
  // ends; replaces the lines of the word before.
  const std::vector<std::string>& explain(std::string_view word);

  // The analyses the search found for the last word, in the recognizer's
  // order, repeats dropped as the recognizer drops them.
  const RecognitionResults& results() const { return results_; }

 private:
  struct Morpheme {
    std::int32_t section;
    std::int32_t entry;
  };
  // What stopped a path, with what its line names.
  struct Stop {
    enum Kind : std::uint8_t {
      PAIR_REJECTED,
      BOUNDARY_REJECTED,
      START_REJECTED,
      NOT_FINAL,
      NO_ENTRY_FOR_LETTER,
      WORD_ENDS,
      NO_SECTION,
      CYCLE,
      TOO_DEEP,
    } kind;
    int rule = 0;
    int state = 0;
    Symbol lexical = 0;
    Symbol surface = 0;
    std::int32_t entry = -1;
    std::int32_t alternation = -1;
    std::int32_t section = -1;
  };
  struct Entered {
    std::int32_t section;
    std::size_t input;
    std::vector<std::int16_t> states;
  };

  // Steps the initial boundary and searches from INITIAL's root; false when
  // the boundary was rejected.
  bool start_search(std::int32_t initial);
  int search(std::size_t input, std::int32_t section, std::int32_t node,
             const std::vector<std::int16_t>& states);
  // Tries the pair lexical:surface from `states` into `next`; false after
  // noting the rule that rejected it.
  [[gnu::noinline]] bool step(Symbol lexical, Symbol surface, std::size_t input,
                              std::int32_t section, const std::vector<std::int16_t>& states,
                              std::vector<std::int16_t>& next);
  bool is_cycle(std::int32_t section, std::size_t input,
                const std::vector<std::int16_t>& states) const;
  void record(std::int32_t section, std::int32_t entry);
  // Notes why a path that got through `input` letters stopped. Out of line,
  // so that the texts it builds take no room in every level of the search.
  [[gnu::noinline]] void stop(std::size_t input, std::int32_t section, const Stop& why);
  std::string reason(std::size_t input, const Stop& why) const;
  std::string rule_text(int rule) const;
  std::string place(std::size_t input, bool consumes) const;
  std::string text(Symbol c) const { return rules_.text_of(c); }

  const RuleSet& rules_;
  const Lexicon& lexicon_;
  const RuleMachine& machine_;
  FilePtr quiet_;          // where the stepping's ERROR 801 goes: the lookup has shown it
  std::size_t max_depth_;  // levels of the search before a path is cut
  std::uint64_t max_steps_;

  // Per word.
  SymbolString word_;
  SymbolString lexical_;  // NULL symbols included
  std::string gloss_;
  std::vector<std::pair<Symbol, Symbol>> pairs_;
  std::vector<Morpheme> morphemes_;
  std::vector<Entered> entered_;
  std::size_t depth_ = 0;
  std::uint64_t steps_ = 0;
  RecognitionResults results_;
  std::vector<std::string> result_lines_;
  std::size_t furthest_ = 0;
  bool any_stop_ = false;
  std::vector<std::string> stop_lines_;
  std::unordered_set<std::string> stop_seen_;
  std::vector<std::string> lines_;
};

}  // namespace varno
