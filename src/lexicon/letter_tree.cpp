// Insertion walks the form from the root, one letter per step: an existing
// child is followed, a missing one is appended as the node's last child, so
// children keep the order in which their letters first occurred. The child
// indices of a node sit in one run of the shared slot array; a run that is
// full moves to the end of the array with twice the room, which keeps
// appending cheap without a heap block per node.
#include "lexicon/letter_tree.h"

#include <algorithm>
#include <utility>

namespace varno {

std::int32_t LetterTree::find(std::string_view path) const {
  if (empty()) return NO_NODE;
  std::int32_t node = ROOT;
  for (char c : path) {
    node = child(node, c);
    if (node == NO_NODE) break;
  }
  return node;
}

std::int32_t LetterTree::make_path(std::string_view form, int limit) {
  if (nodes_.empty()) nodes_.emplace_back();
  std::int32_t node = ROOT;
  const std::size_t count = limit > 0 ? std::min(form.size(), static_cast<std::size_t>(limit)) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t next = child(node, form[i]);
    node = next != NO_NODE ? next : add_child(node, form[i]);
  }
  return node;
}

std::int32_t LetterTree::add_child(std::int32_t parent, char letter) {
  const auto made = static_cast<std::int32_t>(nodes_.size());
  {
    LetterNode& p = nodes_[parent];
    const auto used = static_cast<std::int32_t>(p.letters.size());
    if (used == p.slot_capacity) {
      const std::int32_t capacity = used == 0 ? 1 : 2 * used;
      const auto moved_to = static_cast<std::int32_t>(slots_.size());
      slots_.resize(slots_.size() + capacity, NO_NODE);
      std::copy_n(slots_.begin() + p.first_slot, used, slots_.begin() + moved_to);
      p.first_slot = moved_to;
      p.slot_capacity = capacity;
    }
    slots_[p.first_slot + used] = made;
    p.letters.push_back(letter);
  }
  nodes_.emplace_back();  // may move the nodes: `p` is not used after this
  return made;
}

void LetterTree::free_letter_tree() {
  std::vector<LetterNode>().swap(nodes_);
  std::vector<std::int32_t>().swap(slots_);
}

void LetterTree::trim() {
  std::vector<std::int32_t> packed;
  packed.reserve(nodes_.size() > 0 ? nodes_.size() - 1 : 0);
  for (LetterNode& node : nodes_) {
    const auto used = static_cast<std::int32_t>(node.letters.size());
    const auto at = static_cast<std::int32_t>(packed.size());
    packed.insert(packed.end(), slots_.begin() + node.first_slot,
                  slots_.begin() + node.first_slot + used);
    node.first_slot = at;
    node.slot_capacity = used;
    node.letters.shrink_to_fit();
  }
  slots_ = std::move(packed);
  nodes_.shrink_to_fit();
}

}  // namespace varno
