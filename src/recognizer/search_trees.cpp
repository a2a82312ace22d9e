#include "recognizer/search_trees.h"

#include <algorithm>

namespace varno {

SearchTrees::SearchTrees(const Lexicon& lexicon, std::string_view form_symbols) {
  bool form_symbol[256] = {};
  for (const char c : form_symbols) form_symbol[static_cast<unsigned char>(c)] = true;
  unsigned next_bit = 0;
  for (unsigned c = 0; c < 256; ++c) {
    own_bit_[c] = form_symbol[c] && next_bit < 64;
    letter_bits_[c] = std::uint64_t{1} << ((form_symbol[c] ? next_bit++ : c) & 63u);
  }

  // Each section's nodes and its closing node, allocated once.
  std::size_t total = 0;
  for (const LexiconSection& section : lexicon.sections) {
    if (!section.tree.empty()) total += static_cast<std::size_t>(section.tree.node_count()) + 1;
  }
  nodes_.reserve(total);
  letters_.assign(total, '\0');
  roots_.reserve(lexicon.sections.size());

  // Writes by index, and sorts a node's few children in place: with a
  // million nodes, the calls of a general sort and of string appends were
  // most of the copy's time.
  std::vector<std::int32_t> order;  // a section's tree nodes in breadth-first order
  int positions[256];               // a node's children in the order they are copied
  for (const LexiconSection& section : lexicon.sections) {
    const LetterTree& tree = section.tree;
    if (tree.empty()) {
      roots_.push_back(NO_NODE);
      continue;
    }
    const auto base = static_cast<std::int32_t>(nodes_.size());
    roots_.push_back(base);
    order.resize(static_cast<std::size_t>(tree.node_count()));
    order[0] = LetterTree::ROOT;
    std::size_t queued = 1;
    for (std::size_t i = 0; i < queued; ++i) {
      const std::string_view letters = tree.letters(order[i]);
      const int count = static_cast<int>(letters.size());
      std::uint64_t bits = 0;
      bool own = true;
      for (int k = 0; k < count; ++k) {
        const char letter = letters[static_cast<std::size_t>(k)];
        bits |= bit_of(letter);
        own = own && own_bit_[static_cast<unsigned char>(letter)];
        positions[k] = k;
      }
      if (own) {
        for (int k = 1; k < count; ++k) {
          const int moved = positions[k];
          const std::uint64_t moved_bit = bit_of(letters[static_cast<std::size_t>(moved)]);
          int j = k;
          for (; j > 0 && bit_of(letters[static_cast<std::size_t>(positions[j - 1])]) > moved_bit;
               --j) {
            positions[j] = positions[j - 1];
          }
          positions[j] = moved;
        }
      }
      const auto first = base + static_cast<std::int32_t>(queued);
      nodes_.push_back(Node{bits, tree.item(order[i]), own ? first : ~first});
      for (int j = 0; j < count; ++j) {
        const int k = positions[j];
        order[queued] = tree.child_at(order[i], k);
        letters_[static_cast<std::size_t>(base) + queued] = letters[static_cast<std::size_t>(k)];
        ++queued;
      }
    }
    nodes_.push_back(Node{0, NO_ITEM, base + static_cast<std::int32_t>(queued)});
  }
}

}  // namespace varno
