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
// The rules are stepped through the recognizer's step_rules; the vectors of
// rule states met are interned and each step from one is worked out once,
// so that the steady state costs one load a pair.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexicon/language.h"
#include "recognizer/recognizer.h"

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
  // `language` and `recognizer` (built from it) must outlive the generator.
  // A rule without a column for a pair reports ERROR 801 on `err` the
  // first time that step is worked out.
  Generator(const Language& language, const Recognizer& recognizer, std::FILE* err);

  // Fills `surfaces` (cleared first) with the surface forms of `lexical`.
  // NULL symbols in `lexical` are letters that pair with nothing, as in the
  // lexicon; a character that is neither alphabetic nor NULL gives none.
  GenerationOutcome generate(std::string_view lexical, std::vector<std::string>& surfaces);

 private:
  static constexpr std::int32_t UNKNOWN = -2;
  static constexpr std::int32_t REJECTED = -1;

  struct Frame {
    std::size_t position;  // lexical letters consumed
    std::size_t inserted;
    std::size_t surface_length;
    std::int32_t states;
    std::uint32_t cursor;
    bool ended;  // the end of the form has been tried here
  };

  std::int32_t intern(const std::vector<std::int16_t>& states);
  // The interned vector after pair k from vector `states`, or REJECTED.
  std::int32_t step(std::int32_t states, int k) {
    const std::int32_t known =
        transitions_[static_cast<std::size_t>(states) * pair_count_ + static_cast<std::size_t>(k)];
    return known != UNKNOWN ? known : work_out_step(states, k);
  }
  std::int32_t work_out_step(std::int32_t states, int k);
  // True when the rules accept the end of a form from vector `states`.
  bool ends(std::int32_t states);
  void reset_interned();

  const RuleSet& rules_;
  const Recognizer& recognizer_;
  std::FILE* err_;
  std::size_t rule_count_;
  std::size_t pair_count_;
  int boundary_pair_ = -1;
  // For lexical byte c, the pairs with lexical side c or NULL, in pair
  // order; for_end_ the NULL ones, tried after the last letter.
  std::vector<std::int16_t> candidates_[256];
  std::vector<std::int16_t> for_end_;
  bool form_symbol_[256] = {};

  std::unordered_map<std::string, std::int32_t> ids_;
  std::vector<std::int16_t> interned_;  // vector v at v * rule_count_
  std::vector<std::int32_t> transitions_;
  std::vector<std::int8_t> ends_;  // -1 unknown, 0 or 1
  std::int32_t start_ = UNKNOWN;   // the vector after the initial boundary, or REJECTED
  std::vector<std::int16_t> scratch_;
  std::string key_;

  std::string letters_;  // the form without its NULL letters
  std::string surface_;
  std::vector<Frame> frames_;
};

}  // namespace varno
