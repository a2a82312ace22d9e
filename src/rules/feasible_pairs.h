// The feasible pairs of a rule set and the expansion of every rule column
// into the feasible pairs it stands for.
#pragma once

#include <cstdio>
#include <vector>

#include "rules/rule_set.h"

namespace varno {

// Collects the feasible pairs (every pair written at the head of a column
// with one symbol on both sides, in order of first mention), expands every
// column, lets narrower columns take precedence over wider ones within a
// rule, records for each rule the leftmost column holding each pair
// (Rule::pair_column), and reports on `err` (as warnings without a place) 240 when there
// are rules but no feasible pair, 241 for a pair two columns of one rule
// still share, 242 for a pair no column of a rule holds. Empties every
// expansion first, so it may run again on the same rule set.
void compute_feasible_pairs(RuleSet& rules, std::FILE* err);

// The positions, among the feasible pairs, of the pairs that `column`
// stands for, in feasible-pair order.
std::vector<int> expand_column(const RuleSet& rules, const RuleColumn& column);

// Given the expansions of the columns of one rule, removes from each a pair
// that a column with strictly fewer pairs also holds. Sizes and holdings are
// those before any removal. `feasible_count` bounds the positions.
void apply_precedence(std::vector<std::vector<int>>& expansions, int feasible_count);

}  // namespace varno
