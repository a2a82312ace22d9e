// A letter tree as one line of text, for comparing shapes in tests:
// a node is its data ("=" and the text that `item_text` gives for it) followed
// by its children in child order, each written as its letter (a byte below
// 256, else its UTF-8 form) and its own
// dump in parentheses. The forms ab and ac under one item each give
// "a(b(=0)c(=1))".
#pragma once

#include <functional>
#include <string>

#include "lexicon/letter_tree.h"

namespace varno::testing {

// The letters of an 8-bit form: its bytes.
inline SymbolString bytes(std::string_view form) { return decode_symbols(form, Encoding::BYTES); }

inline std::string dump_node(const LetterTree& tree, std::int32_t node,
                             const std::function<std::string(std::int32_t)>& item_text) {
  std::string out;
  if (tree.item(node) != NO_ITEM) out += "=" + item_text(tree.item(node));
  const SymbolView letters = tree.letters(node);
  for (std::size_t k = 0; k < letters.size(); ++k) {
    append_symbol(out, letters[k], letters[k] < 256 ? Encoding::BYTES : Encoding::UTF8);
    out += "(" + dump_node(tree, tree.child_at(node, static_cast<int>(k)), item_text) + ")";
  }
  return out;
}

inline std::string dump_tree(
    const LetterTree& tree, const std::function<std::string(std::int32_t)>& item_text =
                                [](std::int32_t item) { return std::to_string(item); }) {
  return tree.empty() ? "<empty>" : dump_node(tree, LetterTree::ROOT, item_text);
}

}  // namespace varno::testing
