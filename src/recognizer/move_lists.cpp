#include "recognizer/move_lists.h"

namespace varno {

MoveLists::MoveLists(const SearchTrees& trees, const RuleMachine& machine,
                     std::span<const std::int16_t> null_surface_pairs, std::size_t max_moves) {
  std::uint64_t null_surface_bits = 0;
  for (const int k : null_surface_pairs) null_surface_bits |= trees.bit_of(machine.pair_lexical(k));
  const std::size_t nodes = trees.node_count();
  start_.assign(nodes + 1, 0);
  for (std::size_t n = 0; n < nodes; ++n) {
    start_[n] = static_cast<std::uint32_t>(moves_.size());
    const auto node = static_cast<std::int32_t>(n);
    const std::uint64_t bits = trees.node(node).letter_bits;
    // A section's closing node has no letters, and no child run to end.
    if ((bits & null_surface_bits) == 0) continue;
    for (const int k : null_surface_pairs) {
      const std::int32_t child = trees.child(node, bits, machine.pair_lexical(k));
      if (child != NO_NODE) moves_.push_back(Move{child, k});
    }
    if (moves_.size() > max_moves) {
      moves_ = {};
      start_ = {};
      return;
    }
  }
  start_[nodes] = static_cast<std::uint32_t>(moves_.size());
}

}  // namespace varno
