// A form is run through one rule at a time as a set of states: it starts
// as every state the rule can reach from state 1, each lexical letter maps
// it to the states its pairs lead to, and pairs with a NULL lexical side may
// come between letters (the NULL letter of a form takes no pair). When the
// set empties, the rule blocks that form on every path, wherever in a word
// it stands. The walk follows each section's letter tree, so that forms
// sharing a beginning share its steps; the sets are bit masks of the
// rule's states.
#include "check/form_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "check/rule_graph.h"

namespace varno {

namespace {

using StateSet = std::vector<std::uint64_t>;

class RuleRunner {
 public:
  RuleRunner(const RuleSet& rules, const Rule& rule)
      : words_((static_cast<std::size_t>(rule.state_count) + 64) / 64) {
    const std::vector<int> columns = deciding_columns(rule);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const Symbol lexical = rules.feasible_lexical[k];
      const bool insertion =
          rules.null_symbol != 0 && rules.feasible_lexical[k] == rules.null_symbol;
      for (int s = 1; s <= rule.state_count; ++s) {
        const int next = next_after_pair(rule, columns, s, static_cast<int>(k));
        if (next == 0) continue;
        (insertion ? insertions_ : steps_[lexical]).push_back({s, next});
      }
    }
    const std::vector<bool> reached = reachable_states(rule, columns);
    start_.assign(words_, 0);
    for (int s = 1; s <= rule.state_count; ++s) {
      if (reached[static_cast<std::size_t>(s)]) set_bit(start_, s);
    }
    close(start_);
  }

  const StateSet& start() const { return start_; }

  // The states after letter `c` from `from`, with the insertions after it.
  // Returns false when none is left.
  bool step(const StateSet& from, Symbol c, StateSet& to) const {
    to.assign(words_, 0);
    bool any = false;
    const auto moves = steps_.find(c);
    if (moves == steps_.end()) return false;
    for (const Move& move : moves->second) {
      if (has_bit(from, move.from)) {
        set_bit(to, move.to);
        any = true;
      }
    }
    if (any) close(to);
    return any;
  }

 private:
  struct Move {
    int from;
    int to;
  };
  static bool has_bit(const StateSet& set, int s) {
    return (set[static_cast<std::size_t>(s) / 64] >> (s % 64)) & 1U;
  }
  static void set_bit(StateSet& set, int s) {
    set[static_cast<std::size_t>(s) / 64] |= std::uint64_t{1} << (s % 64);
  }
  void close(StateSet& set) const {
    for (bool grew = !insertions_.empty(); grew;) {
      grew = false;
      for (const Move& move : insertions_) {
        if (has_bit(set, move.from) && !has_bit(set, move.to)) {
          set_bit(set, move.to);
          grew = true;
        }
      }
    }
  }

  std::size_t words_;
  std::unordered_map<Symbol, std::vector<Move>> steps_;  // by lexical letter
  std::vector<Move> insertions_;
  StateSet start_;
};

class FormChecker {
 public:
  explicit FormChecker(const Language& language, Findings& findings)
      : rules_(language.rules), lexicon_(language.lexicon), findings_(findings) {
    has_pair_.insert(rules_.feasible_lexical.begin(), rules_.feasible_lexical.end());
  }

  void letters_without_pairs();
  void blocked_forms();

 private:
  void add_at_entry(std::int32_t e, std::string text) {
    findings_.push_back({lexicon_.files[static_cast<std::size_t>(entry_file(lexicon_, e))],
                         lexicon_.entries[e].line, std::move(text)});
  }
  bool is_null(Symbol c) const { return rules_.null_symbol != 0 && c == rules_.null_symbol; }
  bool has_pair(Symbol c) const { return has_pair_.contains(c); }
  // Every entry filed at `node` or below it, in `section`'s tree.
  void entries_below(const LetterTree& tree, std::int32_t node,
                     std::vector<std::int32_t>& out) const;

  const RuleSet& rules_;
  const Lexicon& lexicon_;
  Findings& findings_;
  std::unordered_set<Symbol> has_pair_;
};

void FormChecker::letters_without_pairs() {
  // For each letter without a pair: the first entry that holds it, and how
  // many entries do.
  struct Holders {
    std::int32_t first;
    long long count;
  };
  std::unordered_map<Symbol, Holders> holders;
  SymbolString form;
  std::unordered_set<Symbol> counted;
  for (std::size_t e = 0; e < lexicon_.entries.size(); ++e) {
    decode_symbols(lexicon_.entries[e].form, rules_.encoding, form);
    counted.clear();
    for (const Symbol c : form) {
      if (is_null(c) || has_pair(c) || !counted.insert(c).second) continue;
      auto [at, added] = holders.try_emplace(c, Holders{static_cast<std::int32_t>(e), 0});
      ++at->second.count;
    }
  }
  std::vector<std::pair<std::int32_t, Symbol>> order;
  order.reserve(holders.size());
  for (const auto& [c, held] : holders) order.emplace_back(held.first, c);
  std::sort(order.begin(), order.end());
  for (const auto& [e, c] : order) {
    const long long count = holders[c].count;
    add_at_entry(e, "the letter " + quoted_symbol(c, rules_.encoding) + " of the form " +
                        lexicon_.entries[e].form + " is the lexical side of no feasible pair (" +
                        std::to_string(count) +
                        (count == 1 ? " form holds it)" : " forms hold it)"));
  }
}

void FormChecker::entries_below(const LetterTree& tree, std::int32_t node,
                                std::vector<std::int32_t>& out) const {
  std::vector<std::int32_t> stack{node};
  while (!stack.empty()) {
    const std::int32_t n = stack.back();
    stack.pop_back();
    for (std::int32_t e = tree.item(n); e != NO_ENTRY; e = lexicon_.entries[e].next_same_form)
      out.push_back(e);
    for (int k = 0; k < static_cast<int>(tree.letters(n).size()); ++k)
      stack.push_back(tree.child_at(n, k));
  }
}

void FormChecker::blocked_forms() {
  std::vector<bool> reported(lexicon_.entries.size(), false);
  std::vector<std::pair<std::int32_t, std::string>> found;  // by entry, in file order
  for (std::size_t r = 0; r < rules_.rules.size(); ++r) {
    const Rule& rule = rules_.rules[r];
    const RuleRunner runner(rules_, rule);
    for (const LexiconSection& section : lexicon_.sections) {
      const LetterTree& tree = section.tree;
      if (tree.empty()) continue;
      // A depth-first walk: frame d stands at a node of depth d, whose
      // state set is sets[d], and knows which child it tries next.
      struct Frame {
        std::int32_t node;
        int next_child;
      };
      std::vector<StateSet> sets{runner.start()};
      std::vector<Frame> frames{{LetterTree::ROOT, 0}};
      while (!frames.empty()) {
        const std::size_t depth = frames.size() - 1;
        const std::int32_t node = frames.back().node;
        const int k = frames.back().next_child++;
        const SymbolView letters = tree.letters(node);
        if (k == static_cast<int>(letters.size())) {
          frames.pop_back();
          continue;
        }
        const Symbol c = letters[static_cast<std::size_t>(k)];
        const std::int32_t child = tree.child_at(node, k);
        if (sets.size() < depth + 2) sets.resize(depth + 2);
        if (is_null(c)) {
          sets[depth + 1] = sets[depth];
        } else if (!has_pair(c)) {
          continue;  // reported as a letter without a pair
        } else if (!runner.step(sets[depth], c, sets[depth + 1])) {
          std::vector<std::int32_t> blocked;
          entries_below(tree, child, blocked);
          for (std::int32_t e : blocked) {
            if (reported[static_cast<std::size_t>(e)]) continue;
            reported[static_cast<std::size_t>(e)] = true;
            found.emplace_back(e, "rule " + std::to_string(r + 1) + " (" + rule.name +
                                      ") can never accept the form " + lexicon_.entries[e].form +
                                      ": it blocks at " + quoted_symbol(c, rules_.encoding) +
                                      " (letter " + std::to_string(depth + 1) +
                                      ") from every state it can reach");
          }
          continue;
        }
        frames.push_back({child, 0});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [e, text] : found) add_at_entry(e, std::move(text));
}

}  // namespace

Findings check_forms(const Language& language) {
  Findings findings;
  FormChecker checker(language, findings);
  checker.letters_without_pairs();
  checker.blocked_forms();
  return findings;
}

}  // namespace varno
