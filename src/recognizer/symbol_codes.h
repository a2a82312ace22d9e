// The symbols of a rule set as dense small numbers, which the compiled
// machine and the search index their tables by: the alphabet in its order,
// then NULL, then BOUNDARY. Each code keeps the symbol's text, so that a
// search that writes codes can write the text of a result at once.
//
// Built from a RuleSet and never changed; two built from one rule set
// number alike.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/symbol.h"
#include "rules/rule_set.h"

namespace varno {

class SymbolCodes {
 public:
  using Code = std::uint16_t;

  explicit SymbolCodes(const RuleSet& rules);

  // The code of symbol `c`, or -1 for a character that is no symbol.
  int code_of(Symbol c) const {
    if (c < SMALL) return small_[c];
    const auto it = large_.find(c);
    return it == large_.end() ? -1 : it->second;
  }
  // The code of an alphabetic character or the NULL symbol, or -1.
  int form_code_of(Symbol c) const {
    if (c < SMALL) return form_small_[c];
    const int code = code_of(c);
    return code >= 0 && is_form_code(code) ? code : -1;
  }
  // form_code_of for the values 0-255, as a table.
  const std::int32_t* form_codes_of_bytes() const { return form_small_; }
  int count() const { return static_cast<int>(symbols_.size()); }
  Symbol symbol(int code) const { return symbols_[static_cast<std::size_t>(code)]; }
  // True for the codes of alphabetic characters and the NULL symbol.
  bool is_form_code(int code) const { return form_[static_cast<std::size_t>(code)] != 0; }
  bool is_form_symbol(Symbol c) const {
    const int code = code_of(c);
    return code >= 0 && is_form_code(code);
  }

  // The text of a code: its bytes, of which the first `length` count (room
  // for four, so that a writer may copy all four and advance by length).
  struct Text {
    char bytes[4];
    std::uint8_t length;
  };
  const Text& text(int code) const { return texts_[static_cast<std::size_t>(code)]; }
  const Text* texts() const { return texts_.data(); }
  Encoding encoding() const { return encoding_; }

 private:
  static constexpr Symbol SMALL = 256;

  Encoding encoding_;
  std::int32_t small_[SMALL];
  std::int32_t form_small_[SMALL];
  std::unordered_map<Symbol, int> large_;
  SymbolString symbols_;
  std::vector<std::uint8_t> form_;
  std::vector<Text> texts_;
};

}  // namespace varno
