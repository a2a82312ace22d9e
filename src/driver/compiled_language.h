// The rule machine and search trees of a run's language, made once and
// shared by the run's recognizers (one a thread), which keep only their
// searches to themselves.
#pragma once

#include "lexicon/language.h"
#include "recognizer/recognizer.h"
#include "recognizer/rule_machine.h"
#include "recognizer/search_trees.h"

namespace varno {

struct CompiledLanguage {
  // `language` must outlive this and not change.
  explicit CompiledLanguage(const Language& language)
      : machine(language.rules), trees(make_search_trees(language)) {}

  RuleMachine machine;
  SearchTrees trees;
};

}  // namespace varno
