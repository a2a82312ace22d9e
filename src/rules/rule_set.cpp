/*
 * Turns written tokens into symbols and looks them up in a rule set's vocabulary and feasible
 * pairs. In a UTF-8 run tokens pass through NFC before they are decoded or compared, so equivalent
 * spellings match. Symbol 0 means undeclared or not a single symbol, hence the tests against 0
 * before comparisons.
 */
#include "rules/rule_set.h"

#include "common/utf8.h"

namespace varno {

bool RuleSet::is_form_symbol(Symbol c) const {
  return index_of(alphabet, c) >= 0 || (null_symbol != 0 && c == null_symbol);
}

const SymbolString* RuleSet::find_subset(std::string_view name) const {
  for (const Subset& subset : subsets) {
    if (subset.name == name) return &subset.members;
  }
  return nullptr;
}

std::string_view RuleSet::normalized(std::string_view token, NfcBuffer& work) const {
  return encoding == Encoding::BYTES ? token : to_nfc(token, work);
}

SymbolString RuleSet::symbols_of(std::string_view token) const {
  // Must outlive the decoding, because the normalized view may point into it.
  NfcBuffer work;
  return decode_symbols(normalized(token, work), encoding);
}

Symbol RuleSet::single_symbol(std::string_view token) const {
  if (encoding == Encoding::BYTES) {
    return token.size() == 1 ? static_cast<unsigned char>(token[0]) : 0;
  }
  NfcBuffer work;
  const std::string_view text = to_nfc(token, work);
  const DecodedChar first = decode_char(text, 0);
  // The first character must span the whole text: e plus a combining acute composes to one symbol,
  // while "ab" decodes one byte of two and gives 0.
  return first.valid() && first.length == text.size() ? first.code : 0;
}

SymbolKind RuleSet::classify_symbol(std::string_view written) const {
  // A header of one character (after NFC in a UTF-8 run) is a symbol.
  NfcBuffer work;
  const std::string_view token = normalized(written, work);
  if (const Symbol c = single_symbol(token); c != 0) {
    if (index_of(alphabet, c) >= 0) return KIND_ALPHABETIC;
    if (any_symbol != 0 && c == any_symbol) return KIND_ANY;
    if (null_symbol != 0 && c == null_symbol) return KIND_NULL;
    if (boundary_symbol != 0 && c == boundary_symbol) return KIND_BOUNDARY;
  }
  // Also reached by a single undeclared character, so a subset may have a one-character name.
  return find_subset(token) ? KIND_SUBSET : KIND_NONE;
}

int RuleSet::find_feasible_pair(Symbol lexical, Symbol surface) const {
  for (std::size_t k = 0; k < feasible_lexical.size(); ++k) {
    if (feasible_lexical[k] == lexical && feasible_surface[k] == surface) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

FormSymbolTest::FormSymbolTest(const RuleSet& rules) {
  const auto add = [&](Symbol c) {
    if (c < SMALL) {
      small_[c] = true;
    } else {
      large_.insert(c);
    }
  };
  for (const Symbol c : rules.alphabet) add(c);
  // An undeclared NULL is 0; adding it would make symbol 0 pass the test.
  if (rules.null_symbol != 0) add(rules.null_symbol);
}

int index_of(std::string_view s, char c) {
  const std::size_t at = s.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int index_of(SymbolView s, Symbol c) {
  const std::size_t at = s.find(c);
  return at == SymbolView::npos ? -1 : static_cast<int>(at);
}

}  // namespace varno
