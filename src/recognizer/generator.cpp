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

Generator::Generator(const RuleMachine& machine, Symbol null_symbol, std::FILE* err)
    : machine_(machine),
      states_(machine),
      err_(err),
      null_symbol_(null_symbol),
      candidates_(static_cast<std::size_t>(machine.symbol_count())) {
  for (int k = 0; k < machine.pair_count(); ++k) {
    const auto pair = static_cast<std::int16_t>(k);
    if (k == machine.boundary_pair()) continue;
    const Symbol lexical = machine.pair_lexical(k);
    if (null_symbol != 0 && lexical == null_symbol) {
      for (auto& list : candidates_) list.push_back(pair);
      for_end_.push_back(pair);
    } else if (const int code = machine.symbol_of(lexical); code >= 0) {
      candidates_[static_cast<std::size_t>(code)].push_back(pair);
    }
  }
}

std::int32_t Generator::step(std::int32_t states, int k) {
  const std::int32_t next = states_.step(states, k);
  if (next < RuleStates::REJECTED) {
    report_message(err_, MessageKind::Error, recognizer_message(801), std::nullopt, nullptr,
                   -1 - next, machine_.message_text(machine_.pair_lexical(k)),
                   machine_.message_text(machine_.pair_surface(k)));
  }
  return next;
}

bool Generator::ends(std::int32_t states) {
  const int boundary = machine_.boundary_pair();
  const std::int32_t closed = boundary >= 0 ? step(states, boundary) : states;
  return closed >= 0 && states_.is_final(closed);
}

GenerationOutcome Generator::generate(SymbolView lexical, std::vector<std::string>& surfaces) {
  surfaces.clear();
  GenerationOutcome outcome;
  letters_.clear();
  const SymbolCodes& codes = machine_.codes();
  for (const Symbol c : lexical) {
    const int code = codes.form_code_of(c);
    if (code < 0) return outcome;
    if (null_symbol_ == 0 || c != null_symbol_) {
      letters_.push_back(static_cast<SymbolCodes::Code>(code));
    }
  }
  if (machine_.pair_count() == 0) return outcome;
  states_.trim();
  std::int32_t start = states_.start();
  if (machine_.boundary_pair() >= 0) start = step(start, machine_.boundary_pair());
  if (start < 0) return outcome;

  const std::size_t length = letters_.size();
  // Each surface character takes at most four bytes.
  if (surface_.size() < 4 * (2 * length + 1)) surface_.resize(4 * (2 * length + 1));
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
        frame.position < length ? candidates_[letters_[frame.position]] : for_end_;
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
      const Symbol surface = machine_.pair_surface(k);
      std::size_t surface_length = frame.surface_length;
      if (null_symbol_ == 0 || surface != null_symbol_) {
        const SymbolCodes::Text& text = codes.text(machine_.pair_surface_code(k));
        std::copy_n(text.bytes, text.length,
                    surface_.begin() + static_cast<std::ptrdiff_t>(surface_length));
        surface_length += text.length;
      }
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
