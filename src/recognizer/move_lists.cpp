#include "recognizer/move_lists.h"

#include <algorithm>
#include <bit>

namespace varno {

std::vector<std::int16_t> null_surface_pairs(const RuleMachine& machine, Symbol null_symbol) {
  std::vector<std::int16_t> pairs;
  const int null_code = null_symbol != 0 ? machine.codes().code_of(null_symbol) : -1;
  if (null_code < 0) return pairs;
  for (int k = 0; k < machine.pair_count(); ++k) {
    if (machine.pair_surface_code(k) == null_code) pairs.push_back(static_cast<std::int16_t>(k));
  }
  return pairs;
}

MoveLists::MoveLists(const SearchTrees& trees, const RuleMachine& machine,
                     std::span<const std::int16_t> null_surface_pairs, std::size_t max_moves) {
  // For each letter bit, the places in `null_surface_pairs` of the pairs
  // whose lexical side has it, as bits: a node's candidates are then the
  // union over its letters, read in pair order, instead of every pair.
  const std::size_t count = null_surface_pairs.size();
  const bool by_places = count <= 64;
  std::uint64_t places_of_bit[64] = {};
  std::uint64_t null_surface_bits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t bit = trees.bit_of(machine.pair_lexical_code(null_surface_pairs[i]));
    null_surface_bits |= bit;
    if (by_places) places_of_bit[std::countr_zero(bit)] |= std::uint64_t{1} << i;
  }
  const std::size_t nodes = trees.node_count();
  // Room for as many moves as can be made before the bound stops them,
  // reserved and so never touched past the moves made: grown by doubling,
  // the list's copies cost a large lexicon's start-up more fresh pages than
  // the list itself, and a pass to count the moves costs more than those.
  moves_.reserve(std::min(nodes * count, max_moves + count + 1));
  start_.assign(nodes + 1, 0);
  const auto add = [&](std::int32_t node, std::uint64_t bits, int k) {
    const std::int32_t child = trees.child(node, bits, machine.pair_lexical_code(k));
    if (child != NO_NODE) moves_.push_back(Move{child, k});
  };
  for (std::size_t n = 0; n < nodes; ++n) {
    start_[n] = static_cast<std::uint32_t>(moves_.size());
    const auto node = static_cast<std::int32_t>(n);
    const std::uint64_t bits = trees.node(node).letter_bits;
    // A section's closing node has no letters, and no child run to end.
    if ((bits & null_surface_bits) == 0) continue;
    if (by_places) {
      std::uint64_t places = 0;
      for (std::uint64_t rest = bits & null_surface_bits; rest != 0; rest &= rest - 1) {
        places |= places_of_bit[std::countr_zero(rest)];
      }
      for (; places != 0; places &= places - 1) {
        add(node, bits, null_surface_pairs[static_cast<std::size_t>(std::countr_zero(places))]);
      }
    } else {
      for (const int k : null_surface_pairs) add(node, bits, k);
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
