// What the search below a tree node can do with the next characters of the
// word, worked out at load: for each node of the search trees, the surface
// symbols that some path from it can consume first, whether it can reach an
// analysis at the end of the word without consuming anything, and (as bits
// shared by several pairs) the pairs of symbols it can consume first. A
// frame whose next characters (or the end) are not among them would find
// nothing, so the search never pushes it; on lexicons built as chains of
// sections with empty entries most section entries are of that kind.
//
// A path that writes a message before it consumes the next character (a
// pair some rule has no column for, a continuation to a missing or empty
// section, a section entered again at the same input) must not be cut:
// every node from which one may start allows everything. The test ignores
// the rule states, so it may let a frame through for nothing but never
// holds back one that finds an analysis.
//
// Characters are symbol numbers (SymbolCodes); end() stands for the end of
// the word. Built from the lexicon, its trees and the rule machine and
// never changed, so searches and threads may share it. Nodes with equal
// records share one copy; past `max_sets` distinct records, or on trees of
// more than `max_nodes` nodes, it keeps none (available() is false) and
// the search tries every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/symbol.h"
#include "lexicon/lexicon.h"
#include "recognizer/rule_machine.h"
#include "recognizer/search_trees.h"

namespace varno {

class LookAhead {
 public:
  static constexpr std::size_t MAX_SETS = std::size_t{1} << 16;
  // Past this many tree nodes none is built: the build costs about 0.14 us
  // and 64 bytes of working memory a node, more than the whole rest of the
  // start-up of such a lexicon, and trees that large (the 300,000-root
  // benchmark language has about a million nodes) outgrow MAX_SETS anyway.
  static constexpr std::size_t MAX_NODES = std::size_t{1} << 19;

  // Not available().
  LookAhead() = default;
  // `null_symbol`: the rules' NULL symbol, 0 when there is none.
  LookAhead(const Lexicon& lexicon, const SearchTrees& trees, const RuleMachine& machine,
            Symbol null_symbol, std::size_t max_sets = MAX_SETS, std::size_t max_nodes = MAX_NODES);

  bool available() const { return !set_of_node_.empty(); }

  // The character that stands for the end of the word: above every symbol
  // number and the number of a letter that is no symbol.
  std::uint32_t end() const { return end_; }

  // False when no path from node `n` begins with character `next` (end()
  // at the end of the word) followed by `after` (the character after it,
  // or end()): the search below it would find nothing and say nothing.
  // Only when available().
  bool allows(std::int32_t n, std::uint32_t next, std::uint32_t after) const {
    const std::uint64_t* set = sets_.data() + set_of_node_[static_cast<std::size_t>(n)];
    if (!has(set, bit_of(next))) return false;
    return next == end_ || has(set + SET_WORDS, pair_bit(next, after));
  }

  // True when entering `section` with `next` and `after` to come would find
  // nothing and say nothing: it exists, has entries, cannot be entered
  // again before the next character is consumed, and its root does not
  // allow them.
  bool skips_section(std::int32_t section, std::uint32_t next, std::uint32_t after) const {
    if (section < 0 || static_cast<std::size_t>(section) >= section_roots_.size()) return false;
    const std::int32_t root = section_roots_[static_cast<std::size_t>(section)];
    return root >= 0 && !allows(root, next, after);
  }
  // False when the search can never enter `section` twice at one input, so
  // that the cycle guard need not look.
  bool may_cycle(std::int32_t section) const {
    return may_cycle_[static_cast<std::size_t>(section)] != 0;
  }

  // A node's sets have SET_BITS bits: a character's bit is its number
  // modulo SET_BITS (exact up to that many symbols, shared past it), and a
  // pair's bit mixes its two numbers, several pairs sharing one, so the
  // test may let a frame through for nothing.
  static constexpr unsigned SET_BITS = 256;
  static unsigned bit_of(std::uint32_t c) { return c % SET_BITS; }
  static unsigned pair_bit(std::uint32_t next, std::uint32_t after) {
    return (next * 37u + after) % SET_BITS;
  }

 private:
  static bool has(const std::uint64_t* set, std::uint32_t bit) {
    return ((set[bit >> 6] >> (bit & 63u)) & 1u) != 0;
  }

  static constexpr std::size_t SET_WORDS = SET_BITS / 64;
  static constexpr std::size_t RECORD_WORDS = 2 * SET_WORDS;

  std::uint32_t end_ = 0;
  // A node's record: its set of characters, then its set of pairs;
  // sets_[set_of_node_[n] .. + RECORD_WORDS) is node n's.
  std::vector<std::uint64_t> sets_;
  std::vector<std::uint32_t> set_of_node_;
  // Each section's root, or -1 when the section has none (or may cycle,
  // where every character is allowed anyway).
  std::vector<std::int32_t> section_roots_;
  std::vector<std::uint8_t> may_cycle_;
};

}  // namespace varno
