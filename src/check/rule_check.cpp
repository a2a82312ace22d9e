// Every walk here is over the feasible pairs as the recognizer proposes
// them, each decided by the leftmost column that holds it, so a finding
// says something about recognition and not only about the table.
#include "check/rule_check.h"

#include "check/rule_graph.h"

namespace varno {

namespace {

std::string rule_title(const RuleSet& rules, const Rule& rule) {
  return "rule " + std::to_string(&rule - rules.rules.data() + 1) + " (" + rule.name + ")";
}

// The states after one step from any state of `from` over the pairs for
// which `take(k)` holds.
template <class Take>
std::vector<bool> step_all(const Rule& rule, const std::vector<int>& columns,
                           const std::vector<bool>& from, Take take) {
  std::vector<bool> to(from.size(), false);
  for (int s = 1; s <= rule.state_count; ++s) {
    if (!from[static_cast<std::size_t>(s)]) continue;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (!take(k)) continue;
      const int next = next_after_pair(rule, columns, s, static_cast<int>(k));
      if (next > 0) to[static_cast<std::size_t>(next)] = true;
    }
  }
  return to;
}

// True when some word gets through the rule: from state 1, the boundary
// pair when it is feasible, any other pairs, the boundary pair again, and a
// final state.
bool accepts_some_word(const RuleSet& rules, const Rule& rule, const std::vector<int>& columns) {
  const int boundary = rules.boundary_symbol == 0
                           ? -1
                           : rules.find_feasible_pair(rules.boundary_symbol, rules.boundary_symbol);
  std::vector<bool> set(static_cast<std::size_t>(rule.state_count) + 1, false);
  set[1] = true;
  const auto is_boundary = [&](std::size_t k) { return static_cast<int>(k) == boundary; };
  const auto not_boundary = [&](std::size_t k) { return static_cast<int>(k) != boundary; };
  if (boundary >= 0) set = step_all(rule, columns, set, is_boundary);
  close_over(rule, columns, set, not_boundary);
  if (boundary >= 0) set = step_all(rule, columns, set, is_boundary);
  for (int s = 1; s <= rule.state_count; ++s) {
    if (set[static_cast<std::size_t>(s)] && rule.is_final(s)) return true;
  }
  return false;
}

// can_finish[s]: some pairs lead from state s to a final state.
std::vector<bool> states_that_finish(const Rule& rule, const std::vector<int>& columns) {
  const std::size_t n = static_cast<std::size_t>(rule.state_count) + 1;
  std::vector<std::vector<int>> into(n);
  for (int s = 1; s <= rule.state_count; ++s) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const int next = next_after_pair(rule, columns, s, static_cast<int>(k));
      if (next > 0) into[static_cast<std::size_t>(next)].push_back(s);
    }
  }
  std::vector<bool> finish(n, false);
  std::vector<int> queue;
  for (int s = 1; s <= rule.state_count; ++s) {
    if (rule.is_final(s)) {
      finish[static_cast<std::size_t>(s)] = true;
      queue.push_back(s);
    }
  }
  for (std::size_t at = 0; at < queue.size(); ++at) {
    for (int from : into[static_cast<std::size_t>(queue[at])]) {
      if (!finish[static_cast<std::size_t>(from)]) {
        finish[static_cast<std::size_t>(from)] = true;
        queue.push_back(from);
      }
    }
  }
  return finish;
}

}  // namespace

Findings check_rules(const RuleSet& rules, const std::string& file_name) {
  Findings findings;
  for (const Rule& rule : rules.rules) {
    const std::string title = rule_title(rules, rule);
    const std::vector<int> columns = deciding_columns(rule);
    // A rule built without a file (as tests build them) has no row lines.
    const auto row_line = [&](int state) {
      const auto row = static_cast<std::size_t>(state - 1);
      return row < rule.row_lines.size() ? rule.row_lines[row] : rule.line;
    };

    if (!accepts_some_word(rules, rule, columns)) {
      findings.push_back({file_name, rule.line,
                          title + " rejects every pair sequence: no word can get through it"});
    } else {
      const std::vector<bool> reached = reachable_states(rule, columns);
      const std::vector<bool> finish = states_that_finish(rule, columns);
      for (int s = 1; s <= rule.state_count; ++s) {
        if (!reached[static_cast<std::size_t>(s)]) {
          findings.push_back(
              {file_name, row_line(s),
               title + ": state " + std::to_string(s) + " cannot be reached from state 1"});
        } else if (!finish[static_cast<std::size_t>(s)]) {
          findings.push_back(
              {file_name, row_line(s),
               title + ": no final state can be reached from state " + std::to_string(s)});
        }
      }
    }

    std::vector<bool> decides(rule.columns.size(), false);
    for (int c : columns) {
      if (c >= 0) decides[static_cast<std::size_t>(c)] = true;
    }
    for (std::size_t c = 0; c < rule.columns.size(); ++c) {
      if (decides[c]) continue;
      const RuleColumn& column = rule.columns[c];
      findings.push_back({file_name, rule.line,
                          title + ": column " + std::to_string(c + 1) + " (" + column.lexical +
                              ":" + column.surface + ") decides no feasible pair"});
    }
  }
  return findings;
}

}  // namespace varno
