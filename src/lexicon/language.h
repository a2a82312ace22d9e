// The one record of a language: the rule set followed by the lexicon. The
// driver owns it; the rules loader and then the lexicon loader fill it, and
// afterwards it is only read.
#pragma once

#include "lexicon/lexicon.h"
#include "rules/rule_set.h"

namespace varno {

struct Language {
  RuleSet rules;
  Lexicon lexicon;
};

}  // namespace varno
