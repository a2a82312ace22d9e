/*
 * Grows the set of states reached from state 1 with close_over.
 */
#include "check/rule_graph.h"

namespace varno {

std::vector<int> deciding_columns(const Rule& rule) {
  return std::vector<int>(rule.pair_column.begin(), rule.pair_column.end());
}

std::vector<bool> reachable_states(const Rule& rule, const std::vector<int>& columns) {
  // One slot more than the states lets state numbers index directly; marking state 1 needs a
  // state_count of at least 1.
  std::vector<bool> reached(static_cast<std::size_t>(rule.state_count) + 1, false);
  reached[1] = true;
  close_over(rule, columns, reached, [](std::size_t) { return true; });
  return reached;
}

}  // namespace varno
