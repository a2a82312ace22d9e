// A rule as the recognizer runs it: for each feasible pair the column that
// decides it (the leftmost column whose expansion holds the pair), so that
// each state has one next state per pair. The checks and the diagrams walk
// rules through this view.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/rule_set.h"

namespace varno {

// column[k]: the column (from 0) that decides feasible pair k in `rule`, or
// -1 when no column holds it (the loader's Rule::pair_column).
std::vector<int> deciding_columns(const Rule& rule);

// The next state from `state` (from 1) after feasible pair k; 0 when the
// rule blocks or no column holds the pair.
inline int next_after_pair(const Rule& rule, const std::vector<int>& columns, int state, int k) {
  const int column = columns[static_cast<std::size_t>(k)];
  return column < 0 ? 0 : rule.next_state(state, column);
}

// `set` (indexed by state from 1; [0] unused) grows by every state that
// the feasible pairs k for which `take(k)` holds lead to from it.
template <class Take>
void close_over(const Rule& rule, const std::vector<int>& columns, std::vector<bool>& set,
                Take take) {
  std::vector<int> queue;
  for (int s = 1; s <= rule.state_count; ++s) {
    if (set[static_cast<std::size_t>(s)]) queue.push_back(s);
  }
  for (std::size_t at = 0; at < queue.size(); ++at) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (!take(k)) continue;
      const int next = next_after_pair(rule, columns, queue[at], static_cast<int>(k));
      if (next > 0 && !set[static_cast<std::size_t>(next)]) {
        set[static_cast<std::size_t>(next)] = true;
        queue.push_back(next);
      }
    }
  }
}

// reached[s] (s from 1; [0] unused): state s can be reached from state 1
// over feasible pairs.
std::vector<bool> reachable_states(const Rule& rule, const std::vector<int>& columns);

}  // namespace varno
