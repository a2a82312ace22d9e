/*
 * Steps the two-level rules over numbered symbol pairs, directly or through a per-search cache.
 * The RuleMachine constructor lays the rules out as flat arrays; its other methods only read them,
 * and run takes a fresh state vector through the word and then checks for final states. RuleStates
 * replaces state vectors by ids: start gives the first id, work_out_step fills in a step not yet
 * known, and intern numbers the vector it leads to. After trim has emptied the cache, a search has
 * to begin at start again.
 */
#include "recognizer/rule_machine.h"

#include <algorithm>
#include <optional>

#include "recognizer/recognizer_messages.h"

namespace varno {

namespace {

// Between two searches the step cache is dropped once it has grown this
// large, so that rules with very many state combinations cannot use up
// memory.
constexpr std::size_t MAX_TRANSITIONS = std::size_t{1} << 24;

// Up to this many symbols their pairs are found in a square table.
constexpr std::size_t MAX_DENSE_SYMBOLS = 1024;

}  // namespace

RuleMachine::RuleMachine(const RuleSet& rules) : codes_(rules) {
  const std::size_t pairs = std::min(rules.feasible_lexical.size(), rules.feasible_surface.size());
  pair_lexical_ = rules.feasible_lexical.substr(0, pairs);
  pair_surface_ = rules.feasible_surface.substr(0, pairs);

  const auto count = static_cast<std::size_t>(codes_.count());
  if (count <= MAX_DENSE_SYMBOLS) pair_index_.assign(count * count, -1);
  // A pair with an unnumbered symbol keeps `count`, one past the last number, in both halves. It
  // still takes up its k, so that k goes on matching pair_column, but no lookup by symbols finds
  // it.
  pair_codes_.assign(2 * pairs, static_cast<SymbolCodes::Code>(count));
  for (std::size_t k = 0; k < pairs; ++k) {
    const int lexical = symbol_of(pair_lexical_[k]);
    const int surface = symbol_of(pair_surface_[k]);
    if (lexical < 0 || surface < 0) continue;
    pair_codes_[2 * k] = static_cast<SymbolCodes::Code>(lexical);
    pair_codes_[2 * k + 1] = static_cast<SymbolCodes::Code>(surface);
    const std::size_t key =
        static_cast<std::size_t>(lexical) * count + static_cast<std::size_t>(surface);
    // When a pair is listed twice the first listing keeps the key, in the map as in the table.
    if (pair_index_.empty()) {
      sparse_pairs_.try_emplace(key, static_cast<std::int16_t>(k));
    } else if (pair_index_[key] < 0) {
      pair_index_[key] = static_cast<std::int16_t>(k);
    }
  }
  const Symbol boundary = rules.boundary_symbol;
  if (boundary != 0 && pair_lexical_.find(boundary) != SymbolString::npos) {
    boundary_pair_ = pair_of(boundary, boundary);
  }

  // A rule set filled without its column choice holds no pair in any rule.
  no_columns_.assign(pairs, NO_COLUMN);
  std::vector<std::size_t> offsets;
  for (const Rule& rule : rules.rules) {
    const auto states = static_cast<std::size_t>(std::max(rule.state_count, 0));
    const auto columns = static_cast<std::size_t>(std::max(rule.column_count, 0));
    const std::size_t offset = table_.size();
    offsets.push_back(offset);
    // States count from 1, so row 0 is spare: 3 states and 4 columns take 16 cells, filled from
    // cell 4 on. Cells the copy does not reach stay 0, which blocks.
    table_.resize(offset + (states + 1) * columns, 0);
    const std::size_t present = std::min(rule.next_states.size(), states * columns);
    std::copy(rule.next_states.begin(),
              rule.next_states.begin() + static_cast<std::ptrdiff_t>(present),
              table_.begin() + static_cast<std::ptrdiff_t>(offset + columns));
    final_offset_.push_back(final_.size());
    final_.push_back(0);
    for (std::size_t s = 1; s <= states; ++s) {
      final_.push_back(s - 1 < rule.final.size() && rule.final[s - 1] ? 1 : 0);
    }
  }
  // This needs a second pass: table_ may move while it grows, so pointers into it are taken only
  // now. pair_column is pointed to, not copied, so the rule set must outlive the machine
  // unchanged.
  for (std::size_t r = 0; r < rules.rules.size(); ++r) {
    const Rule& rule = rules.rules[r];
    const bool chosen = rule.pair_column.size() >= pairs;
    rules_.push_back(CompiledRule{chosen ? rule.pair_column.data() : no_columns_.data(),
                                  table_.data() + offsets[r],
                                  static_cast<std::size_t>(std::max(rule.column_count, 0))});
  }
}

int RuleMachine::pair_of_symbols(int lexical, int surface) const {
  // Without the upper bounds a surface number could run into the next row: with 5 symbols, 1 and 7
  // would give key 12, which belongs to 2 and 2.
  if (lexical < 0 || surface < 0 || lexical >= symbol_count() || surface >= symbol_count()) {
    return -1;
  }
  const std::size_t key =
      static_cast<std::size_t>(lexical) * static_cast<std::size_t>(symbol_count()) +
      static_cast<std::size_t>(surface);
  if (!pair_index_.empty()) return pair_index_[key];
  const auto it = sparse_pairs_.find(key);
  return it == sparse_pairs_.end() ? -1 : it->second;
}

int RuleMachine::pair_of(Symbol lexical, Symbol surface) const {
  return pair_of_symbols(symbol_of(lexical), symbol_of(surface));
}

std::vector<std::int16_t> RuleMachine::start_states() const {
  return std::vector<std::int16_t>(rule_count(), 1);
}

// The states are advanced in place: when rule 3 rejects, rules 1 and 2 have already moved, so the
// vector no longer fits one position. A negative k makes the first rule answer -1; with no rules
// the result is 0 for any k.
int RuleMachine::step(int k, std::span<std::int16_t> states) const {
  for (std::size_t r = 0; r < rule_count() && r < states.size(); ++r) {
    const int rule_number = static_cast<int>(r) + 1;
    const std::int16_t next = k < 0 ? NO_COLUMN : next_state(r, states[r], k);
    if (next == NO_COLUMN) return -rule_number;
    if (next == 0) return rule_number;
    states[r] = next;
  }
  return 0;
}

int RuleMachine::step_rules(Symbol lexical, Symbol surface, std::span<std::int16_t> states,
                            std::FILE* err) const {
  const int outcome = step(pair_of(lexical, surface), states);
  if (outcome >= 0) return outcome;
  report_message(err, MessageKind::Error, recognizer_message(801), std::nullopt, nullptr, -outcome,
                 message_text(lexical), message_text(surface));
  // The caller sees a positive rule number for both kinds of rejection: outcome -3 is reported for
  // rule 3 and returned as 3.
  return -outcome;
}

int RuleMachine::check_final_states(std::span<const std::int16_t> states) const {
  for (std::size_t r = 0; r < rule_count() && r < states.size(); ++r) {
    if (!is_final(r, states[r])) return static_cast<int>(r) + 1;
  }
  return 0;
}

RuleMachine::Verdict RuleMachine::run(SymbolView lexical, SymbolView surface) const {
  if (lexical.size() != surface.size()) return {Verdict::UNEQUAL_LENGTHS, 0, 0};
  std::vector<std::int16_t> states = start_states();
  // Each call advances the same `states`, so pairs must be offered in word order. An empty result
  // means go on.
  const auto offer = [&](int k, int at) -> std::optional<Verdict> {
    const int outcome = step(k, states);
    if (outcome > 0) return Verdict{Verdict::REJECTED, outcome, at};
    if (outcome < 0) return Verdict{Verdict::NO_COLUMN_FOR_PAIR, -outcome, at};
    return std::nullopt;
  };
  const int size = static_cast<int>(lexical.size());
  if (boundary_pair_ >= 0) {
    if (auto verdict = offer(boundary_pair_, -1)) return *verdict;
  }
  for (int i = 0; i < size; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (auto verdict = offer(pair_of(lexical[at], surface[at]), i)) return *verdict;
  }
  if (boundary_pair_ >= 0) {
    if (auto verdict = offer(boundary_pair_, size)) return *verdict;
  }
  if (const int rule = check_final_states(states)) return {Verdict::NOT_FINAL, rule, size};
  return {Verdict::ACCEPTED, 0, size};
}

RuleStates::RuleStates(const RuleMachine& machine)
    : machine_(machine),
      rule_count_(machine.rule_count()),
      pairs_(static_cast<std::size_t>(machine.pair_count())),
      scratch_(machine.rule_count()) {}

std::int32_t RuleStates::start() {
  if (start_ < 0) {
    std::fill(scratch_.begin(), scratch_.end(), std::int16_t{1});
    start_ = intern(scratch_.data());
  }
  return start_;
}

void RuleStates::trim() {
  // The bound counts cells, and each vector adds one per pair: with 200 pairs it is passed at the
  // 83,887th vector.
  if (transitions_.size() <= MAX_TRANSITIONS) return;
  vectors_.clear();
  final_.clear();
  ids_.clear();
  count_ = 0;
  transitions_.clear();
  start_ = -1;
}

std::int32_t RuleStates::intern(const std::int16_t* states) {
  // The key is the raw bytes of the states, with an explicit length because they may include zero
  // bytes.
  key_.assign(reinterpret_cast<const char*>(states), rule_count_ * sizeof(std::int16_t));
  const auto [at, added] = ids_.try_emplace(key_, count_);
  if (added) {
    // The three arrays grow together, so that id count_ indexes them all. `states` must not point
    // into vectors_, which may move here; callers pass scratch_.
    vectors_.insert(vectors_.end(), states, states + rule_count_);
    final_.push_back(
        machine_.check_final_states(std::span<const std::int16_t>(states, rule_count_)) == 0 ? 1
                                                                                             : 0);
    transitions_.resize(transitions_.size() + pairs_, UNKNOWN);
    ++count_;
  }
  return at->second;
}

std::int32_t RuleStates::work_out_step(std::int32_t states, int k) {
  const std::int16_t* current = vectors_.data() + static_cast<std::size_t>(states) * rule_count_;
  std::int32_t result = 0;
  std::size_t r = 0;
  for (; r < rule_count_; ++r) {
    const std::int16_t next = machine_.next_state(r, current[r], k);
    if (next == NO_COLUMN) {
      // Rule 0 gives -2 and rule 3 gives -5, so this never meets REJECTED.
      result = -2 - static_cast<std::int32_t>(r);
      break;
    }
    if (next == 0) {
      result = REJECTED;
      break;
    }
    scratch_[r] = next;
  }
  // Only a vector that passed every rule is interned. That may move transitions_, so the cell is
  // looked up afterwards; rejections are remembered there too.
  if (r == rule_count_) result = intern(scratch_.data());
  transitions_[static_cast<std::size_t>(states) * pairs_ + static_cast<std::size_t>(k)] = result;
  return result;
}

}  // namespace varno
