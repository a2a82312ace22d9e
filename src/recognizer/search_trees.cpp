#include "recognizer/search_trees.h"

#include <algorithm>

namespace varno {

namespace {

// Copies `tree` to `nodes` (from index `base`) and `letters` as the search
// numbers it, when that is the tree's own numbering: every child's letter
// has a bit of its own, and a node's children stand in the order of their
// bits and are numbered consecutively in breadth-first order, as in the
// tree of a sorted word list. Then one pass in node order does it, with no
// queue. False, with `nodes` as it was, otherwise.
template <class LetterOf, class Facts, class Letters>
bool copy_in_order(const LetterTree& tree, std::int32_t base, const LetterOf& letter_of,
                   const Facts& facts, std::vector<SearchTrees::Node>& nodes, Letters& letters) {
  const std::int32_t count = tree.node_count();
  std::int32_t next = 1;  // the tree's number of the node's first child
  for (std::int32_t n = 0; n < count; ++n) {
    const SymbolView children = tree.letters(n);
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < children.size(); ++k) {
      const auto letter = letter_of(children[k]);
      const std::uint64_t bit = facts[letter].bit;
      // Above the bits so far means above each of them.
      if (!facts[letter].own_bit || bit <= bits ||
          tree.child_at(n, static_cast<int>(k)) != next + static_cast<std::int32_t>(k)) {
        nodes.resize(static_cast<std::size_t>(base));
        return false;
      }
      bits |= bit;
      letters[static_cast<std::size_t>(base + next) + k] = letter;
    }
    nodes.push_back(SearchTrees::Node{bits, tree.item(n), base + next});
    next += static_cast<std::int32_t>(children.size());
  }
  nodes.push_back(SearchTrees::Node{0, NO_ITEM, base + count});
  return true;
}

}  // namespace

SearchTrees::SearchTrees(const Lexicon& lexicon, const SymbolCodes& codes) {
  const auto symbol_count = static_cast<std::size_t>(codes.count());
  letter_facts_.assign(symbol_count + 1,
                       LetterFacts{0, false});  // the last: nothing has its letter
  std::vector<int> by_value;
  for (int code = 0; code < codes.count(); ++code) {
    if (codes.is_form_code(code)) {
      by_value.push_back(code);
    } else {
      letter_facts_[static_cast<std::size_t>(code)].bit = std::uint64_t{1}
                                                          << (codes.symbol(code) & 63u);
    }
  }
  std::sort(by_value.begin(), by_value.end(),
            [&](int a, int b) { return codes.symbol(a) < codes.symbol(b); });
  unsigned next_bit = 0;
  for (const int code : by_value) {
    letter_facts_[static_cast<std::size_t>(code)] =
        LetterFacts{std::uint64_t{1} << (next_bit & 63u), next_bit < 64};
    ++next_bit;
  }
  const auto letter_of = [&](Symbol c) {
    const int code = codes.code_of(c);
    return static_cast<Letter>(code >= 0 ? code : codes.count());
  };

  // Each section's nodes and its closing node, allocated once.
  std::size_t total = 0;
  for (const LexiconSection& section : lexicon.sections) {
    if (!section.tree.empty()) total += static_cast<std::size_t>(section.tree.node_count()) + 1;
  }
  nodes_.reserve(total);
  letters_.assign(total, 0);
  roots_.reserve(lexicon.sections.size());

  // Writes by index, and sorts a node's few children in place: with a
  // million nodes, the calls of a general sort and of string appends were
  // most of the copy's time.
  std::vector<std::int32_t> order;  // a section's tree nodes in breadth-first order
  std::vector<int> positions;       // a node's children in the order they are copied
  std::vector<Letter> letters;      // a node's letters as symbol numbers
  for (const LexiconSection& section : lexicon.sections) {
    const LetterTree& tree = section.tree;
    if (tree.empty()) {
      roots_.push_back(NO_NODE);
      continue;
    }
    const auto base = static_cast<std::int32_t>(nodes_.size());
    roots_.push_back(base);
    if (copy_in_order(tree, base, letter_of, letter_facts_, nodes_, letters_)) continue;
    order.resize(static_cast<std::size_t>(tree.node_count()));
    order[0] = LetterTree::ROOT;
    std::size_t queued = 1;
    for (std::size_t i = 0; i < queued; ++i) {
      const SymbolView symbols = tree.letters(order[i]);
      const int count = static_cast<int>(symbols.size());
      if (letters.size() < symbols.size()) {
        letters.resize(symbols.size());
        positions.resize(symbols.size());
      }
      std::uint64_t bits = 0;
      bool own = true;
      for (int k = 0; k < count; ++k) {
        const Letter letter = letter_of(symbols[static_cast<std::size_t>(k)]);
        letters[static_cast<std::size_t>(k)] = letter;
        bits |= bit_of(letter);
        own = own && letter_facts_[letter].own_bit;
        positions[static_cast<std::size_t>(k)] = k;
      }
      if (own) {
        for (int k = 1; k < count; ++k) {
          const int moved = positions[static_cast<std::size_t>(k)];
          const std::uint64_t moved_bit = bit_of(letters[static_cast<std::size_t>(moved)]);
          int j = k;
          for (;
               j > 0 &&
               bit_of(
                   letters[static_cast<std::size_t>(positions[static_cast<std::size_t>(j - 1)])]) >
                   moved_bit;
               --j) {
            positions[static_cast<std::size_t>(j)] = positions[static_cast<std::size_t>(j - 1)];
          }
          positions[static_cast<std::size_t>(j)] = moved;
        }
      }
      const auto first = base + static_cast<std::int32_t>(queued);
      nodes_.push_back(Node{bits, tree.item(order[i]), own ? first : ~first});
      for (int j = 0; j < count; ++j) {
        const int k = positions[static_cast<std::size_t>(j)];
        order[queued] = tree.child_at(order[i], k);
        letters_[static_cast<std::size_t>(base) + queued] = letters[static_cast<std::size_t>(k)];
        ++queued;
      }
    }
    nodes_.push_back(Node{0, NO_ITEM, base + static_cast<std::int32_t>(queued)});
  }
}

}  // namespace varno
