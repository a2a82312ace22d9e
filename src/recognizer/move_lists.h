// Moves worked out at load for each node of the search trees: the
// NULL-surface pairs (x:NULL) that the node's letters allow, each with the
// child it leads to, in pair order. The plain search tries every
// NULL-surface pair at every node, and most nodes allow none of them.
//
// Built from the trees and the rule machine's pairs and never changed, so
// searches and threads may share it. Its memory is bounded: past
// `max_moves` moves in all the lists it keeps none (available() is false),
// and the search is then the plain one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/symbol.h"
#include "recognizer/rule_machine.h"
#include "recognizer/search_trees.h"

namespace varno {

// The machine's pairs whose surface side is `null_symbol`, in pair order;
// none when it is 0 (no NULL declared).
std::vector<std::int16_t> null_surface_pairs(const RuleMachine& machine, Symbol null_symbol);

class MoveLists {
 public:
  struct Move {
    std::int32_t child;
    std::int32_t pair;
  };

  // 32 MiB of moves.
  static constexpr std::size_t MAX_MOVES = std::size_t{1} << 22;

  // No lists: not available().
  MoveLists() = default;
  // `null_surface_pairs`: the machine's pairs whose surface side is NULL,
  // in pair order.
  MoveLists(const SearchTrees& trees, const RuleMachine& machine,
            std::span<const std::int16_t> null_surface_pairs, std::size_t max_moves = MAX_MOVES);

  bool available() const { return !start_.empty(); }

  // The NULL-surface moves from node `n`, in pair order (only when
  // available()).
  std::span<const Move> null_surface(std::int32_t n) const {
    const auto at = static_cast<std::size_t>(n);
    return std::span<const Move>(moves_.data() + start_[at], start_[at + 1] - start_[at]);
  }

 private:
  // Node n's moves are moves_[start_[n] .. start_[n + 1]).
  std::vector<Move> moves_;
  std::vector<std::uint32_t> start_;
};

}  // namespace varno
