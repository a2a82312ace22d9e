// Checks of the lexicon's forms against the rules: letters that no
// feasible pair has, and forms that a rule blocks wherever it stands.
#pragma once

#include "check/finding.h"
#include "lexicon/language.h"

namespace varno {

// Reports each lexical letter that is the lexical side of no feasible pair,
// once, at the first entry whose form holds it (with the number of entries
// that do); then each entry whose form some rule, started from any state it
// can reach and allowed any pairs with a NULL lexical side between the
// letters, blocks on every path. Forms with a letter of the first kind are
// not reported again by the second.
Findings check_forms(const Language& language);

}  // namespace varno
