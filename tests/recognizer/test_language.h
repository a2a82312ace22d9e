// Small languages built through the data model, for the recognizer's tests
// and benchmark: rules whose columns are each headed by one pair (so each
// column's expansion is its own pair), and lexicon entries filed in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lexicon/language.h"
#include "recognizer/recognition_result.h"

namespace varno::testing {

struct StateRow {
  bool final;
  std::vector<std::int16_t> next;  // one per column
};

struct PairRule {
  std::string name;
  std::string lexical;  // column c is symbol c of lexical : symbol c of surface
  std::string surface;
  std::vector<StateRow> rows;  // state 1 first
};

// Fills the vocabulary, the rules and the feasible pairs (first mention,
// rule by rule, column by column). The alphabet and the rules' pairs are
// text of `encoding`.
void set_rules(RuleSet& rules, std::string alphabet, Symbol null_symbol, Symbol boundary_symbol,
               const std::vector<PairRule>& pair_rules, Encoding encoding = Encoding::BYTES);

// A rule with one state that accepts every pair of `lexical`:`surface`.
PairRule accept_all(std::string lexical, std::string surface, Encoding encoding = Encoding::BYTES);

struct EntrySpec {
  std::string form;
  std::string continuation;  // an alternation's name, or "#" for BOUNDARY
  std::string gloss;
};

// Adds an alternation with its members (sections are created as needed).
void add_alternation_with(Lexicon& lexicon, const std::string& name,
                          const std::vector<std::string>& members);
// Adds entries to a section; the continuation names alternations added
// before. The forms are text of `encoding`.
void add_entries(Lexicon& lexicon, const std::string& section,
                 const std::vector<EntrySpec>& entries, Encoding encoding = Encoding::BYTES);
// Sets initial_section to the section named "INITIAL", if there is one.
void finish_lexicon(Lexicon& lexicon);

// Results as one line: "lexical/gloss" items joined by " | ".
std::string dump_results(const RecognitionResults& results);

}  // namespace varno::testing
