/*
 * Numbers the symbols of a rule set from 0 in the order they are added, and stores each one's
 * value, form flag and encoded text at that number.
 */
#include "recognizer/symbol_codes.h"

#include <algorithm>

#include "common/utf8.h"

namespace varno {

SymbolCodes::SymbolCodes(const RuleSet& rules) : encoding_(rules.encoding) {
  std::fill(std::begin(small_), std::end(small_), -1);
  std::fill(std::begin(form_small_), std::end(form_small_), -1);
  const auto add = [&](Symbol c, bool form) {
    // The first add wins: a boundary symbol that is also in the alphabet keeps its number from
    // there and remains a form symbol.
    if (c == 0 || code_of(c) >= 0) return;
    const auto code = static_cast<int>(symbols_.size());
    if (c < SMALL) {
      small_[c] = code;
      if (form) form_small_[c] = code;
    } else {
      large_.emplace(c, code);
    }
    symbols_.push_back(c);
    form_.push_back(form ? 1 : 0);
    Text text{};
    if (encoding_ == Encoding::BYTES) {
      text.bytes[0] = static_cast<char>(c);
      text.length = 1;
    } else {
      text.length = static_cast<std::uint8_t>(encode_char(c, text.bytes));
    }
    texts_.push_back(text);
  };
  for (const Symbol c : rules.alphabet) add(c, true);
  add(rules.null_symbol, true);
  add(rules.boundary_symbol, false);
}

}  // namespace varno
