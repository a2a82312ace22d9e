// The two-level rules of a language as a machine over numbered pairs,
// usable without a lexicon (the recognizer, generation, explanations).
//
// A RuleMachine is built once from a RuleSet and never changes, so several
// searches or threads may share it. Each symbol of the rules (alphabetic,
// NULL, BOUNDARY) gets a number at load (SymbolCodes), and each feasible pair
// is numbered as in the rule set; the machine steps a vector of rule states
// by a pair's number. Each rule keeps its table as in the file, states
// times its own columns, and finds a pair's column as the leftmost column
// whose expansion holds the pair (Rule::pair_column).
//
// RuleStates is the per-search companion: it interns the state vectors met
// and remembers each step from one on a pair, so that a step of all the
// rules costs one load. It is changed by every search, so each search (or
// thread) has its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "recognizer/symbol_codes.h"
#include "rules/rule_set.h"

namespace varno {

class RuleMachine {
 public:
  explicit RuleMachine(const RuleSet& rules);

  std::size_t rule_count() const { return rules_.size(); }
  int pair_count() const { return static_cast<int>(pair_lexical_.size()); }

  // The numbering of the symbols (from 0, in the order of the alphabet,
  // then NULL, then BOUNDARY).
  const SymbolCodes& codes() const { return codes_; }
  // The number of a symbol, or -1 for a character that is none.
  int symbol_of(Symbol c) const { return codes_.code_of(c); }
  int symbol_count() const { return codes_.count(); }
  Symbol symbol_value(int symbol) const { return codes_.symbol(symbol); }
  // The feasible pair of two symbol numbers, or -1.
  int pair_of_symbols(int lexical, int surface) const;
  // The feasible pair lexical:surface of two symbols, or -1.
  int pair_of(Symbol lexical, Symbol surface) const;
  Symbol pair_lexical(int k) const { return pair_lexical_[static_cast<std::size_t>(k)]; }
  Symbol pair_surface(int k) const { return pair_surface_[static_cast<std::size_t>(k)]; }
  // The numbers of the two symbols of pair k.
  SymbolCodes::Code pair_lexical_code(int k) const {
    return pair_codes_[2 * static_cast<std::size_t>(k)];
  }
  SymbolCodes::Code pair_surface_code(int k) const {
    return pair_codes_[2 * static_cast<std::size_t>(k) + 1];
  }
  // The BOUNDARY pair when the BOUNDARY symbol is a feasible lexical
  // character, else -1: then no boundary is stepped around a word.
  int boundary_pair() const { return boundary_pair_; }
  bool is_form_symbol(Symbol c) const { return codes_.is_form_symbol(c); }
  // The text of a symbol in messages.
  SymbolText message_text(Symbol c) const { return symbol_text(c, codes_.encoding()); }
  Encoding encoding() const { return codes_.encoding(); }

  // A state vector with every rule in state 1.
  std::vector<std::int16_t> start_states() const;

  // The state of rule r (from 0) after pair k from state s: 0 when the rule
  // blocks, NO_COLUMN when no column of the rule holds the pair.
  std::int16_t next_state(std::size_t r, std::int16_t s, int k) const {
    const CompiledRule& rule = rules_[r];
    const std::int16_t column = rule.pair_column[k];
    if (column < 0) return NO_COLUMN;
    return rule.next[static_cast<std::size_t>(s) * rule.columns + static_cast<std::size_t>(column)];
  }
  bool is_final(std::size_t r, std::int16_t s) const {
    return final_[final_offset_[r] + static_cast<std::size_t>(s)] != 0;
  }

  // Offers pair k to every rule in order, advancing `states`. 0 when all
  // accept; otherwise the number (from 1) of the first rule that rejects the
  // pair, negated when that rule has no column for it; the rules after it
  // are not stepped.
  int step(int k, std::span<std::int16_t> states) const;
  // The same for the pair lexical:surface of two symbols; a pair that is not
  // feasible lies outside every column. ERROR 801 goes to `err` when the
  // rejecting rule has no column for the pair.
  int step_rules(Symbol lexical, Symbol surface, std::span<std::int16_t> states,
                 std::FILE* err) const;
  // 0 when every rule is in a final state, otherwise the number (from 1) of
  // the first that is not.
  int check_final_states(std::span<const std::int16_t> states) const;

  // What the rules say of a lexical and a surface string, read as pairs
  // position by position, with the boundary pair around them when it is
  // feasible: accepted, or the first rule that rejects a pair (or has no
  // column for it), or the first rule left in a nonfinal state.
  struct Verdict {
    enum Kind { ACCEPTED, REJECTED, NO_COLUMN_FOR_PAIR, NOT_FINAL, UNEQUAL_LENGTHS } kind;
    int rule;  // the rule's number (from 1); 0 for ACCEPTED and UNEQUAL_LENGTHS
    int pair;  // the pair's position in the strings; -1 and the length are the boundaries
    bool operator==(const Verdict&) const = default;
  };
  Verdict run(SymbolView lexical, SymbolView surface) const;

 private:
  struct CompiledRule {
    const std::int16_t* pair_column;  // Rule::pair_column, or no_columns_
    const std::int16_t* next;         // next[s * columns + c]: the state after column c from s
    std::size_t columns;
  };

  SymbolCodes codes_;
  SymbolString pair_lexical_;
  SymbolString pair_surface_;
  std::vector<SymbolCodes::Code> pair_codes_;  // [2k]: lexical, [2k + 1]: surface
  // [lexical symbol * symbol count + surface symbol], while the symbols are
  // few enough for a square table; otherwise the map holds the pairs.
  std::vector<std::int16_t> pair_index_;
  std::unordered_map<std::uint64_t, std::int16_t> sparse_pairs_;
  int boundary_pair_ = -1;
  // Each rule's table as in the file with a row 0 that is never used; a
  // rule whose table was cut short blocks where its rows are missing.
  std::vector<std::int16_t> table_;
  std::vector<CompiledRule> rules_;
  std::vector<std::int16_t> no_columns_;
  // final_[final_offset_[r] + s]: state s of rule r is final.
  std::vector<std::uint8_t> final_;
  std::vector<std::size_t> final_offset_;
};

class RuleStates {
 public:
  explicit RuleStates(const RuleMachine& machine);

  // What a step gives besides the id of the next vector: a rejection, and
  // -2 - r when rule r (from 0) has no column for the pair.
  static constexpr std::int32_t REJECTED = -1;

  // The id of the vector with every rule in state 1.
  std::int32_t start();
  // The id of the vector after pair k from vector `states`, REJECTED, or
  // -2 - r (see above).
  std::int32_t step(std::int32_t states, int k) {
    const std::int32_t next =
        transitions_[static_cast<std::size_t>(states) * pairs_ + static_cast<std::size_t>(k)];
    return next != UNKNOWN ? next : work_out_step(states, k);
  }
  bool is_final(std::int32_t states) const { return final_[static_cast<std::size_t>(states)] != 0; }
  // Forgets every vector once the cache has grown past its bound; ids from
  // before are then void. Called between searches.
  void trim();

 private:
  static constexpr std::int32_t UNKNOWN = INT32_MIN;

  std::int32_t intern(const std::int16_t* states);
  std::int32_t work_out_step(std::int32_t states, int k);

  const RuleMachine& machine_;
  std::size_t rule_count_;
  std::size_t pairs_;
  // Vector v is vectors_[v * rule_count_ ..], its final flag final_[v].
  std::vector<std::int16_t> vectors_;
  std::vector<std::uint8_t> final_;
  std::unordered_map<std::string, std::int32_t> ids_;
  std::int32_t count_ = 0;
  std::int32_t start_ = -1;
  std::vector<std::int32_t> transitions_;  // [v * pairs_ + k]
  std::vector<std::int16_t> scratch_;
  std::string key_;
};

}  // namespace varno
