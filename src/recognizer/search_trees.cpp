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
  letters_.reserve(total);
  roots_.reserve(lexicon.sections.size());

  std::vector<std::int32_t> order;  // tree nodes in breadth-first order
  std::vector<int> positions;       // a node's children in the order they are copied
  for (const LexiconSection& section : lexicon.sections) {
    const LetterTree& tree = section.tree;
    if (tree.empty()) {
      roots_.push_back(NO_NODE);
      continue;
    }
    const auto base = static_cast<std::int32_t>(nodes_.size());
    roots_.push_back(base);
    order.assign(1, LetterTree::ROOT);
    letters_.push_back('\0');
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string_view letters = tree.letters(order[i]);
      std::uint64_t bits = 0;
      bool own = true;
      positions.clear();
      for (std::size_t k = 0; k < letters.size(); ++k) {
        bits |= bit_of(letters[k]);
        own = own && own_bit_[static_cast<unsigned char>(letters[k])];
        positions.push_back(static_cast<int>(k));
      }
      if (own) {
        std::sort(positions.begin(), positions.end(), [&](int a, int b) {
          return bit_of(letters[static_cast<std::size_t>(a)]) <
                 bit_of(letters[static_cast<std::size_t>(b)]);
        });
      }
      const auto first = base + static_cast<std::int32_t>(order.size());
      nodes_.push_back(Node{bits, tree.item(order[i]), own ? first : ~first});
      for (const int k : positions) {
        order.push_back(tree.child_at(order[i], k));
        letters_.push_back(letters[static_cast<std::size_t>(k)]);
      }
    }
    nodes_.push_back(Node{0, NO_ITEM, base + static_cast<std::int32_t>(order.size())});
    letters_.push_back('\0');
  }
}

}  // namespace varno
