// Checks of the rules that loading does not make: parts of a state table
// that can never take part in recognizing a word.
#pragma once

#include <string>

#include "check/finding.h"
#include "rules/rule_set.h"

namespace varno {

// Reports, for each rule of `rules` (read from `file_name`): a rule that
// rejects every word (no final state after the boundary pair, any pairs
// and the boundary pair again); else its states that cannot be reached
// from state 1 and the reachable states from which no final state can be
// reached; and its columns that decide no feasible pair.
Findings check_rules(const RuleSet& rules, const std::string& file_name);

}  // namespace varno
