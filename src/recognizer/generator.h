// Two-level generation: every surface form that the rules allow for a
// lexical form, the recognizer's rules run the other way.
//
// Each lexical letter pairs with a surface character through a feasible
// pair (a NULL surface side deletes it); pairs with a NULL lexical side
// insert surface characters, at most as many in all as the form has
// letters, so that generation always ends. The word-boundary pair is
// stepped at both ends when it is feasible, as in recognition, and every
// rule must end in a final state. The surface forms come in a fixed order:
// at each position the pairs in feasible-pair order, the end of the form
// before any insertion after it; repeats are dropped.
//
// The rules run on the language's RuleMachine, with a RuleStates of the
// generator's own, so that a step of all the rules costs one load.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "recognizer/rule_machine.h"

namespace varno {

// More steps than this for one form stop its generation: a rule set that
// lets insertions pile up would otherwise take exponential time.
inline constexpr std::size_t MAX_GENERATION_STEPS = 10'000'000;

struct GenerationOutcome {
  bool insertions_cut = false;  // the bound on insertions cut a path the rules allowed
  bool steps_cut = false;       // MAX_GENERATION_STEPS stopped the generation
};

class Generator {
 public:
  // `machine` must outlive the generator. A rule without a column for a
  // pair tried reports ERROR 801 on `err`.
  Generator(const RuleMachine& machine, Symbol null_symbol, std::FILE* err);

  // Fills `surfaces` (cleared first) with the surface forms of `lexical`,
  // as text. NULL symbols in `lexical` are letters that pair with nothing,
  // as in the lexicon; a character that is neither alphabetic nor NULL
  // gives none.
  GenerationOutcome generate(SymbolView lexical, std::vector<std::string>& surfaces);

 private:
  struct Frame {
    std::size_t position;  // lexical letters consumed
    std::size_t inserted;
    std::size_t surface_length;  // in bytes of surface_
    std::int32_t states;
    std::uint32_t cursor;
    bool ended;  // the end of the form has been tried here
  };

  // The vector after pair k from `states`, or a negative value when a rule
  // rejects it (after ERROR 801 when the rule has no column for it).
  std::int32_t step(std::int32_t states, int k);
  // True when the rules accept the end of a form from vector `states`.
  bool ends(std::int32_t states);

  const RuleMachine& machine_;
  RuleStates states_;
  std::FILE* err_;
  Symbol null_symbol_;
  // For lexical symbol number c, the pairs with lexical side c or NULL, in
  // pair order; for_end_ the NULL ones, tried after the last letter.
  std::vector<std::vector<std::int16_t>> candidates_;
  std::vector<std::int16_t> for_end_;

  std::vector<SymbolCodes::Code> letters_;  // the form without its NULL letters
  std::string surface_;                     // the text of the surface characters
  std::vector<Frame> frames_;
};

}  // namespace varno
