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
  // `language` must outlive this and not change. The look-ahead and the
  // move lists, both made from the trees and the machine alone, are made
  // side by side on two threads where the process may use two CPUs.
  explicit CompiledLanguage(const Language& language);

  RuleMachine machine;
  SearchTrees trees;
  LookAhead look_ahead;
  MoveLists moves;
};

}  // namespace varno
