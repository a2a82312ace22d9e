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

#include "recognizer/recognizer_messages.h"

namespace varno {

Generator::Generator(const RuleMachine& machine, char null_symbol, std::FILE* err)
    : machine_(machine), states_(machine), err_(err), null_symbol_(null_symbol) {
  for (int k = 0; k < machine.pair_count(); ++k) {
    const auto pair = static_cast<std::int16_t>(k);
    if (k == machine.boundary_pair()) continue;
    const char lexical = machine.pair_lexical(k);
    if (null_symbol != 0 && lexical == null_symbol) {
      for (auto& list : candidates_) list.push_back(pair);
      for_end_.push_back(pair);
    } else {
      candidates_[static_cast<unsigned char>(lexical)].push_back(pair);
    }
  }
}

std::int32_t Generator::step(std::int32_t states, int k) {
  const std::int32_t next = states_.step(states, k);
  if (next < RuleStates::REJECTED) {
    report_message(err_, MessageKind::Error, recognizer_message(801), std::nullopt, nullptr,
                   -1 - next, static_cast<unsigned char>(machine_.pair_lexical(k)),
                   static_cast<unsigned char>(machine_.pair_surface(k)));
  }
  return next;
}

bool Generator::ends(std::int32_t states) {
  const int boundary = machine_.boundary_pair();
  const std::int32_t closed = boundary >= 0 ? step(states, boundary) : states;
  return closed >= 0 && states_.is_final(closed);
}

GenerationOutcome Generator::generate(std::string_view lexical,
                                      std::vector<std::string>& surfaces) {
  surfaces.clear();
  GenerationOutcome outcome;
  letters_.clear();
  for (const char c : lexical) {
    if (!machine_.is_form_symbol(c)) return outcome;
    if (null_symbol_ == 0 || c != null_symbol_) letters_.push_back(c);
  }
  if (machine_.pair_count() == 0) return outcome;
  states_.trim();
  std::int32_t start = states_.start();
  if (machine_.boundary_pair() >= 0) start = step(start, machine_.boundary_pair());
  if (start < 0) return outcome;

  const std::size_t length = letters_.size();
  if (surface_.size() < 2 * length + 1) surface_.resize(2 * length + 1);
  frames_.clear();
  frames_.push_back({0, 0, 0, start, 0, false});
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
      const bool insertion = null_symbol_ != 0 && machine_.pair_lexical(k) == null_symbol_;
      const std::int32_t next = step(frame.states, k);
      if (next < 0) continue;
      if (insertion && frame.inserted >= length) {
        outcome.insertions_cut = true;
        continue;
      }
      const char surface = machine_.pair_surface(k);
      std::size_t surface_length = frame.surface_length;
      if (null_symbol_ == 0 || surface != null_symbol_) surface_[surface_length++] = surface;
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
