// Generation is a depth-first walk over (lexical position, insertions so
// far, rule states) on an explicit stack, so that no form is too long for
// the call stack. A frame first tries the end of the form when every
// letter is consumed, then each candidate pair in order: the pairs for the
// next lexical letter and the insertions (NULL lexical side) merged in
// feasible-pair order. A pair's surface character is written at the
// frame's surface length; a child writes only beyond it, so backtracking
// is the pop alone.
#include "recognizer/generator.h"

#include <algorithm>

namespace varno {

namespace {

// Between two forms the memo is dropped once it holds this many steps.
constexpr std::size_t MAX_TRANSITIONS = std::size_t{1} << 24;

}  // namespace

Generator::Generator(const Language& language, const Recognizer& recognizer, std::FILE* err)
    : rules_(language.rules),
      recognizer_(recognizer),
      err_(err),
      rule_count_(language.rules.rules.size()),
      pair_count_(language.rules.feasible_lexical.size()),
      scratch_(rule_count_) {
  const char null_symbol = rules_.null_symbol;
  const char boundary = rules_.boundary_symbol;
  for (std::size_t k = 0; k < pair_count_; ++k) {
    const char lexical = rules_.feasible_lexical[k];
    const auto pair = static_cast<std::int16_t>(k);
    if (boundary != 0 && lexical == boundary && rules_.feasible_surface[k] == boundary) {
      if (boundary_pair_ < 0) boundary_pair_ = static_cast<int>(k);
      continue;
    }
    if (null_symbol != 0 && lexical == null_symbol) {
      for (auto& list : candidates_) list.push_back(pair);
      for_end_.push_back(pair);
    } else {
      candidates_[static_cast<unsigned char>(lexical)].push_back(pair);
    }
  }
  for (unsigned c = 0; c < 256; ++c) form_symbol_[c] = rules_.is_form_symbol(static_cast<char>(c));
}

void Generator::reset_interned() {
  ids_.clear();
  interned_.clear();
  transitions_.clear();
  ends_.clear();
  start_ = UNKNOWN;
}

std::int32_t Generator::intern(const std::vector<std::int16_t>& states) {
  key_.assign(reinterpret_cast<const char*>(states.data()), rule_count_ * sizeof(std::int16_t));
  const auto [at, added] = ids_.try_emplace(key_, static_cast<std::int32_t>(ends_.size()));
  if (added) {
    interned_.insert(interned_.end(), states.begin(), states.end());
    transitions_.resize(transitions_.size() + pair_count_, UNKNOWN);
    ends_.push_back(-1);
  }
  return at->second;
}

std::int32_t Generator::work_out_step(std::int32_t states, int k) {
  const auto from =
      interned_.begin() + static_cast<long>(static_cast<std::size_t>(states) * rule_count_);
  std::copy(from, from + static_cast<long>(rule_count_), scratch_.begin());
  const auto at = static_cast<std::size_t>(k);
  const int rule = recognizer_.step_rules(rules_.feasible_lexical[at], rules_.feasible_surface[at],
                                          scratch_, err_);
  const std::int32_t next = rule == 0 ? intern(scratch_) : REJECTED;
  // intern() may have grown the table: index it afresh.
  transitions_[static_cast<std::size_t>(states) * pair_count_ + at] = next;
  return next;
}

bool Generator::ends(std::int32_t states) {
  const auto at = static_cast<std::size_t>(states);
  if (ends_[at] < 0) {
    std::int32_t closed = states;
    if (boundary_pair_ >= 0) closed = step(states, boundary_pair_);
    bool final = false;
    if (closed >= 0) {
      const auto from =
          interned_.begin() + static_cast<long>(static_cast<std::size_t>(closed) * rule_count_);
      final =
          recognizer_.check_final_states(std::span<const std::int16_t>(&*from, rule_count_)) == 0;
    }
    ends_[at] = final ? 1 : 0;
  }
  return ends_[at] == 1;
}

GenerationOutcome Generator::generate(std::string_view lexical,
                                      std::vector<std::string>& surfaces) {
  surfaces.clear();
  GenerationOutcome outcome;
  letters_.clear();
  for (const char c : lexical) {
    if (!form_symbol_[static_cast<unsigned char>(c)]) return outcome;
    if (rules_.null_symbol == 0 || c != rules_.null_symbol) letters_.push_back(c);
  }
  if (pair_count_ == 0) return outcome;
  if (transitions_.size() > MAX_TRANSITIONS) reset_interned();
  if (start_ == UNKNOWN) {
    std::fill(scratch_.begin(), scratch_.end(), std::int16_t{1});
    start_ = intern(std::vector<std::int16_t>(scratch_));
    if (boundary_pair_ >= 0) start_ = step(start_, boundary_pair_);
  }
  if (start_ == REJECTED) return outcome;

  const std::size_t length = letters_.size();
  const char null_symbol = rules_.null_symbol;
  if (surface_.size() < 2 * length + 1) surface_.resize(2 * length + 1);
  frames_.clear();
  frames_.push_back({0, 0, 0, start_, 0, false});
  std::size_t steps = 0;
  while (!frames_.empty()) {
    Frame& frame = frames_.back();
    if (frame.position == length && !frame.ended) {
      frame.ended = true;
      if (ends(frame.states)) {
        const std::string_view surface(surface_.data(), frame.surface_length);
        if (std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end())
          surfaces.emplace_back(surface);
      }
    }
    const std::vector<std::int16_t>& candidates =
        frame.position < length ? candidates_[static_cast<unsigned char>(letters_[frame.position])]
                                : for_end_;
    bool pushed = false;
    while (frame.cursor < candidates.size()) {
      const int k = candidates[frame.cursor++];
      if (++steps > MAX_GENERATION_STEPS) {
        outcome.steps_cut = true;
        return outcome;
      }
      const auto at = static_cast<std::size_t>(k);
      const bool insertion = null_symbol != 0 && rules_.feasible_lexical[at] == null_symbol;
      const std::int32_t next = step(frame.states, k);
      if (next < 0) continue;
      if (insertion && frame.inserted >= length) {
        outcome.insertions_cut = true;
        continue;
      }
      const char surface = rules_.feasible_surface[at];
      std::size_t surface_length = frame.surface_length;
      if (null_symbol == 0 || surface != null_symbol) surface_[surface_length++] = surface;
      const Frame child{frame.position + (insertion ? 0 : 1),
                        frame.inserted + (insertion ? 1 : 0),
                        surface_length,
                        next,
                        0,
                        false};
      frames_.push_back(child);  // `frame` is void from here
      pushed = true;
      break;
    }
    if (!pushed) frames_.pop_back();
  }
  return outcome;
}

}  // namespace varno
