// Feasible pairs and the checks of every rule against them.
//
// First the explicit pairs are collected from the column headers of all
// rules. Then, rule by rule, each column is expanded into the feasible pairs
// its header matches (ANY matches every symbol, a subset its members, a
// symbol itself); a pair held by several columns stays only with the columns
// of the smallest expansion, judged on the expansions before any removal.
// Pairs still shared by two columns, and pairs no column holds, are reported
// rule by rule: first the shared ones, then the missing ones.
#include "rules/feasible_pairs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "rules/rule_messages.h"
#include "rules/rules_file.h"

namespace varno {

namespace {

// The symbols one side of a column header matches: every symbol (ANY), or
// those of `symbols`, sorted for the look-up.
struct SideMatches {
  bool any = false;
  SymbolString symbols;
  bool has(Symbol c) const { return any || std::binary_search(symbols.begin(), symbols.end(), c); }
};

SideMatches side_matches(const RuleSet& rules, SymbolKind kind, const std::string& token) {
  SideMatches set;
  if (kind == KIND_ANY) {
    set.any = true;
  } else if (kind == KIND_SUBSET) {
    if (const SymbolString* members = rules.find_subset(token)) set.symbols = *members;
  } else if (!token.empty()) {
    set.symbols = rules.symbols_of(token).substr(0, 1);
  }
  std::sort(set.symbols.begin(), set.symbols.end());
  return set;
}

void collect_pairs(RuleSet& rules) {
  std::unordered_set<std::uint64_t> seen;
  for (const Rule& rule : rules.rules) {
    for (const RuleColumn& column : rule.columns) {
      if (!(column.lexical_kind & KIND_ONE_SYMBOL) || !(column.surface_kind & KIND_ONE_SYMBOL)) {
        continue;
      }
      const Symbol lexical = rules.single_symbol(column.lexical);
      const Symbol surface = rules.single_symbol(column.surface);
      if (!seen.insert(std::uint64_t{lexical} << 32 | surface).second) continue;
      rules.feasible_lexical.push_back(lexical);
      rules.feasible_surface.push_back(surface);
    }
  }
  rules.feasible_lexical.shrink_to_fit();
  rules.feasible_surface.shrink_to_fit();
  rules.feasible_count = static_cast<int>(rules.feasible_lexical.size());
}

void report_conflicts(const RuleSet& rules, int rule_number, const Rule& rule,
                      const std::vector<std::vector<int>>& kept, std::FILE* err) {
  // holders[k]: the columns that still hold pair k, left to right.
  std::vector<std::vector<int>> holders(static_cast<std::size_t>(rules.feasible_count));
  for (std::size_t c = 0; c < kept.size(); ++c) {
    for (int k : kept[c]) holders[static_cast<std::size_t>(k)].push_back(static_cast<int>(c));
  }
  // For column i, every (j, k) with j right of i sharing pair k, reported by
  // j and then in j's expansion order, which is feasible-pair order.
  std::vector<std::pair<int, int>> shared;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    shared.clear();
    for (int k : kept[i]) {
      for (int j : holders[static_cast<std::size_t>(k)]) {
        if (j > static_cast<int>(i)) shared.emplace_back(j, k);
      }
    }
    std::sort(shared.begin(), shared.end());
    const RuleColumn& left = rule.columns[i];
    for (const auto& [j, k] : shared) {
      const RuleColumn& right = rule.columns[static_cast<std::size_t>(j)];
      report_message(err, MessageKind::Warning, rule_message(241), std::nullopt, nullptr,
                     rule_number, rule.name.c_str(),
                     rules.message_text(rules.feasible_lexical[static_cast<std::size_t>(k)]),
                     rules.message_text(rules.feasible_surface[static_cast<std::size_t>(k)]),
                     static_cast<int>(i) + 1, left.lexical.c_str(), left.surface.c_str(), j + 1,
                     right.lexical.c_str(), right.surface.c_str());
    }
  }
}

void report_gaps(const RuleSet& rules, int rule_number, const Rule& rule,
                 const std::vector<std::vector<int>>& kept, std::FILE* err) {
  std::vector<bool> held(static_cast<std::size_t>(rules.feasible_count), false);
  for (const std::vector<int>& pairs : kept) {
    for (int k : pairs) held[static_cast<std::size_t>(k)] = true;
  }
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (held[k]) continue;
    report_message(err, MessageKind::Warning, rule_message(242), std::nullopt, nullptr, rule_number,
                   rule.name.c_str(), rules.message_text(rules.feasible_lexical[k]),
                   rules.message_text(rules.feasible_surface[k]));
  }
}

}  // namespace

std::vector<int> expand_column(const RuleSet& rules, const RuleColumn& column) {
  const SideMatches lexical = side_matches(rules, column.lexical_kind, column.lexical);
  const SideMatches surface = side_matches(rules, column.surface_kind, column.surface);
  std::vector<int> pairs;
  for (std::size_t k = 0; k < rules.feasible_lexical.size(); ++k) {
    if (lexical.has(rules.feasible_lexical[k]) && surface.has(rules.feasible_surface[k])) {
      pairs.push_back(static_cast<int>(k));
    }
  }
  return pairs;
}

void apply_precedence(std::vector<std::vector<int>>& expansions, int feasible_count) {
  // A column keeps a pair exactly when no holder of it has fewer pairs, that
  // is when its own size is the smallest among the pair's holders.
  std::vector<std::size_t> smallest(static_cast<std::size_t>(feasible_count), SIZE_MAX);
  for (const std::vector<int>& pairs : expansions) {
    for (int k : pairs) {
      std::size_t& s = smallest[static_cast<std::size_t>(k)];
      s = std::min(s, pairs.size());
    }
  }
  for (std::vector<int>& pairs : expansions) {
    const std::size_t size = pairs.size();
    std::erase_if(pairs, [&](int k) { return smallest[static_cast<std::size_t>(k)] < size; });
  }
}

void compute_feasible_pairs(RuleSet& rules, std::FILE* err) {
  rules.feasible_lexical.clear();
  rules.feasible_surface.clear();
  rules.feasible_count = 0;
  for (Rule& rule : rules.rules) {
    rule.pair_column.clear();
    for (RuleColumn& column : rule.columns) {
      column.pairs_lexical.clear();
      column.pairs_surface.clear();
      column.pair_count = 0;
    }
  }
  if (rules.rules.empty()) return;

  collect_pairs(rules);
  if (rules.feasible_count == 0) {
    report_message(err, MessageKind::Warning, rule_message(240), std::nullopt, nullptr);
    return;
  }

  std::vector<std::vector<int>> expansions;
  for (std::size_t r = 0; r < rules.rules.size(); ++r) {
    Rule& rule = rules.rules[r];
    expansions.clear();
    for (RuleColumn& column : rule.columns) {
      expansions.push_back(expand_column(rules, column));
      column.pair_count = static_cast<int>(expansions.back().size());
    }
    apply_precedence(expansions, rules.feasible_count);
    rule.pair_column.assign(static_cast<std::size_t>(rules.feasible_count), NO_COLUMN);
    for (std::size_t c = 0; c < rule.columns.size(); ++c) {
      RuleColumn& column = rule.columns[c];
      for (int k : expansions[c]) {
        std::int16_t& holder = rule.pair_column[static_cast<std::size_t>(k)];
        if (holder == NO_COLUMN) holder = static_cast<std::int16_t>(c);
        column.pairs_lexical.push_back(rules.feasible_lexical[static_cast<std::size_t>(k)]);
        column.pairs_surface.push_back(rules.feasible_surface[static_cast<std::size_t>(k)]);
      }
      column.pairs_lexical.shrink_to_fit();
      column.pairs_surface.shrink_to_fit();
    }
    const int rule_number = static_cast<int>(r) + 1;
    report_conflicts(rules, rule_number, rule, expansions, err);
    report_gaps(rules, rule_number, rule, expansions, err);
  }
}

}  // namespace varno
