// The letter trees of all sections of a lexicon, copied once into the form
// the search walks: one breadth-first numbering in which a node's children
// are consecutive, with what a step looks at kept together so that trying a
// child costs one load. Built from a Lexicon and never changed, so several
// searches or threads may share it.
//
// Letters are symbol numbers (SymbolCodes). Every letter has a bit
// (bit_of): the first 64 form symbols in symbol order one each, the other
// symbols share bits. A node's letter_bits are the bits of its children's
// letters, so a filter on them may let a step through for nothing but never
// holds one back.
//
// child() finds a letter among a node's children in one of two ways. Where
// every child's letter has a bit of its own, the children stand in the
// order of their bits and the child's place is the count of the node's bits
// below the letter's; otherwise the children's letters are scanned. On the
// recognizer benchmark (callgrind, 100,000 words) the scan alone took
// 1,432.6 M instructions, the two together 1,376.6 M.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.h"
#include "recognizer/symbol_codes.h"

namespace varno {

class SearchTrees {
 public:
  // The symbols that may stand in a form (the alphabet and the NULL symbol)
  // get bits of their own first, in symbol order. A letter of the lexicon
  // that is no symbol gets the number codes.count(), which no word has.
  SearchTrees(const Lexicon& lexicon, const SymbolCodes& codes);

  using Letter = SymbolCodes::Code;

  struct Node {
    std::uint64_t letter_bits;  // bit_of each letter of the node's children
    std::int32_t entry;         // the head of its entry list
    // Its children are first .. the next node's first - 1, stored as
    // ~first when a child's letter has no bit of its own; otherwise the
    // children stand in the order of their letters' bits.
    std::int32_t first;
  };

  std::uint64_t bit_of(Letter letter) const { return letter_facts_[letter].bit; }
  const Node& node(std::int32_t n) const { return nodes_[static_cast<std::size_t>(n)]; }
  // The nodes of all sections, each section's closing node included.
  std::size_t node_count() const { return nodes_.size(); }
  // The root of a section's tree, or NO_NODE for a section without entries.
  std::int32_t root(std::int32_t section) const {
    return roots_[static_cast<std::size_t>(section)];
  }

  // The children of node `n` are the nodes children_begin(n) ..
  // children_end(n) - 1; letter_of(m) is the letter that leads to node m.
  // A node without letter_bits has no children.
  std::int32_t children_begin(std::int32_t n) const {
    const std::int32_t stored = nodes_[static_cast<std::size_t>(n)].first;
    return stored >= 0 ? stored : ~stored;
  }
  std::int32_t children_end(std::int32_t n) const {
    return nodes_[static_cast<std::size_t>(n)].letter_bits == 0 ? children_begin(n)
                                                                : children_begin(n + 1);
  }
  Letter letter_of(std::int32_t m) const { return letters_[static_cast<std::size_t>(m)]; }

  // The child of node `n`, whose letter_bits are `bits`, for `letter`, or
  // NO_NODE.
  std::int32_t child(std::int32_t n, std::uint64_t bits, Letter letter) const {
    const LetterFacts& facts = letter_facts_[letter];
    const std::uint64_t bit = facts.bit;
    if ((bits & bit) == 0) return NO_NODE;
    const auto at = static_cast<std::size_t>(n);
    const std::int32_t stored = nodes_[at].first;
    if (stored >= 0 && facts.own_bit) {
      // Only this letter has this bit, so the child exists; the children
      // with lower bits come before it.
      return stored + std::popcount(bits & (bit - 1));
    }
    const std::int32_t stored_end = nodes_[at + 1].first;
    const auto first = static_cast<std::size_t>(stored >= 0 ? stored : ~stored);
    const auto end = static_cast<std::size_t>(stored_end >= 0 ? stored_end : ~stored_end);
    for (std::size_t k = first; k < end; ++k) {
      if (letters_[k] == letter) return static_cast<std::int32_t>(k);
    }
    return NO_NODE;
  }

 private:
  // Each section's nodes are followed by one that only ends the last child
  // run; letters_[n] is the letter that leads to node n.
  std::vector<Node> nodes_;
  std::vector<Letter> letters_;
  std::vector<std::int32_t> roots_;
  struct LetterFacts {
    std::uint64_t bit;
    bool own_bit;  // no other symbol has the bit
  };
  // By symbol number, and one past the last for a letter that is no symbol.
  std::vector<LetterFacts> letter_facts_;
};

}  // namespace varno
