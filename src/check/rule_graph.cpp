#include "check/rule_graph.h"

namespace varno {

PairIndex::PairIndex(const RuleSet& rules) : index_(256 * 256, -1) {
  for (std::size_t k = rules.feasible_lexical.size(); k-- > 0;) {
    index_[static_cast<unsigned char>(rules.feasible_lexical[k]) * 256 +
           static_cast<unsigned char>(rules.feasible_surface[k])] = static_cast<std::int32_t>(k);
  }
}

std::vector<int> deciding_columns(const RuleSet& rules, const Rule& rule, const PairIndex& pairs) {
  std::vector<int> columns(rules.feasible_lexical.size(), -1);
  for (std::size_t c = rule.columns.size(); c-- > 0;) {
    const RuleColumn& column = rule.columns[c];
    for (std::size_t p = 0; p < column.pairs_lexical.size(); ++p) {
      const int k = pairs.find(column.pairs_lexical[p], column.pairs_surface[p]);
      if (k >= 0) columns[static_cast<std::size_t>(k)] = static_cast<int>(c);
    }
  }
  return columns;
}

std::vector<bool> reachable_states(const Rule& rule, const std::vector<int>& columns) {
  std::vector<bool> reached(static_cast<std::size_t>(rule.state_count) + 1, false);
  reached[1] = true;
  close_over(rule, columns, reached, [](std::size_t) { return true; });
  return reached;
}

}  // namespace varno
