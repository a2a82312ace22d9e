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
// every node from which one may start allows everything, and has no record
// of its own, so that the search tests it as it would without the
// look-ahead (covers() is false). The test ignores
// the rule states, so it may let a frame through for nothing but never
// holds back one that finds an analysis.
//
// Characters are symbol numbers (SymbolCodes); end() stands for the end of
// the word. Built from the lexicon, its trees and the rule machine and
// never changed, so searches and threads may share it. The build is linear
// in the nodes: a section's nodes are numbered after their parents, so one
// pass from the last node to the first finds every node's children done;
// only the nodes that a section's root reaches without consuming anything
// (its closure, a handful) need an order of their own, worked out over the
// sections. Nodes with equal records share one copy. Past the bound of
// distinct records a node whose record is new takes the kept one with its
// characters and every pair, or else none of its own, so that memory stays
// bounded and the test stays true; past the bound of nodes it keeps
// nothing (available() is false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/symbol.h"
#include "lexicon/lexicon.h"
#include "recognizer/rule_machine.h"
#include "recognizer/search_trees.h"

namespace varno {

// How much a LookAhead keeps. Past max_nodes tree nodes, nothing. Past
// full_nodes, only sections of up to small_section nodes get a record on
// every node, larger ones on the nodes down to covered_depth letters from
// the root: a pass over a million nodes costs more than the rest of the
// start-up of such a lexicon, while a large section's deep nodes, where the
// letters already guide the search, gain it little. At most max_sets
// distinct records (16-bit numbers), each a cache line.
struct LookAheadBounds {
  std::size_t max_sets = std::size_t{1} << 16;
  std::size_t max_nodes = std::size_t{1} << 22;
  std::size_t full_nodes = std::size_t{1} << 18;
  std::size_t small_section = std::size_t{1} << 14;
  std::size_t covered_depth = 1;
};

class LookAhead {
 public:
  static constexpr std::size_t MAX_SETS = std::size_t{1} << 16;

  // Not available().
  LookAhead() = default;
  // `null_symbol`: the rules' NULL symbol, 0 when there is none.
  LookAhead(const Lexicon& lexicon, const SearchTrees& trees, const RuleMachine& machine,
            Symbol null_symbol, const LookAheadBounds& bounds = {});

  bool available() const { return !record_of_node_.empty(); }

  // False for a node without a record of its own: allows() lets everything
  // through there, and the search had better test the node itself.
  bool covers(std::int32_t n) const { return record_of_node_[static_cast<std::size_t>(n)] != 0; }

  // The character that stands for the end of the word: above every symbol
  // number and the number of a letter that is no symbol.
  std::uint32_t end() const { return end_; }

  // False when no path from node `n` begins with character `next` (end()
  // at the end of the word) followed by `after` (the character after it,
  // or end()): the search below it would find nothing and say nothing.
  // Only when available().
  bool allows(std::int32_t n, std::uint32_t next, std::uint32_t after) const {
    const Record& record = records_[record_of_node_[static_cast<std::size_t>(n)]];
    const std::uint32_t c = next & character_mask_;
    if (((record.words[c >> 6] >> (c & 63u)) & 1u) == 0) return false;
    if (next == end_) return true;
    const unsigned pair = pair_bit(next, after);
    return ((record.words[CHARACTER_WORDS + (pair >> 6)] >> (pair & 63u)) & 1u) != 0;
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

  // The distinct records kept, the one that allows everything included.
  std::size_t record_count() const { return records_.size(); }

  // A node's characters take the bits of their numbers, exact up to 64,
  // 128 or 256 numbers as the alphabet needs and shared past 256. Its
  // pairs take PAIR_BITS bits: a pair's bit mixes its two numbers, several
  // pairs sharing one, so the test may let a frame through for nothing.
  static constexpr unsigned PAIR_BITS = 256;
  static unsigned pair_bit(std::uint32_t next, std::uint32_t after) {
    return (next * 37u + after) % PAIR_BITS;
  }

 private:
  static constexpr std::size_t CHARACTER_WORDS = 4;
  static constexpr std::size_t PAIR_WORDS = PAIR_BITS / 64;
  // A node's characters, then its pairs, on one cache line.
  struct alignas(64) Record {
    std::uint64_t words[CHARACTER_WORDS + PAIR_WORDS];
  };
  // The build, for character sets of `WORDS` words.
  template <std::size_t WORDS>
  class Builder;

  std::uint32_t end_ = 0;
  std::uint32_t character_mask_ = 0;
  // records_[0] allows everything.
  std::vector<Record> records_;
  std::vector<std::uint16_t> record_of_node_;
  // Each section's root, or -1 when the section has none (or may cycle,
  // where every character is allowed anyway).
  std::vector<std::int32_t> section_roots_;
  std::vector<std::uint8_t> may_cycle_;
};

}  // namespace varno
