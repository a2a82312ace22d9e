// The rule machine, search trees, look-ahead and move lists of a run's
// language, made once and shared by the run's recognizers (one a thread),
// which keep only their searches to themselves.
#pragma once

#include "lexicon/language.h"
#include "recognizer/look_ahead.h"
#include "recognizer/move_lists.h"
#include "recognizer/recognizer.h"
#include "recognizer/rule_machine.h"
#include "recognizer/search_trees.h"

namespace varno {

struct CompiledLanguage {
  // `language` must outlive this and not change.
  explicit CompiledLanguage(const Language& language)
      : machine(language.rules),
        trees(make_search_trees(language)),
        look_ahead(language.lexicon, trees, machine, language.rules.null_symbol),
        moves(trees, machine, null_surface_pairs(machine, language.rules.null_symbol)) {}

  RuleMachine machine;
  SearchTrees trees;
  LookAhead look_ahead;
  MoveLists moves;
};

}  // namespace varno
