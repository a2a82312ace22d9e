// Insertion walks the form from the root, one letter per step: an existing
// child is followed, a missing one is appended as the node's last child, so
// children keep the order in which their letters first occurred. The child
// indices and letters of a node sit in one run of the shared slot arrays; a
// run that is full moves to the end of the arrays with twice the room, which
// keeps appending cheap without a heap block per node.
#include "lexicon/letter_tree.h"

#include <algorithm>
#include <numeric>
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
    // Most nodes have a child or two: a plain scan beats a call to find.
    const LetterNode& n = nodes_[static_cast<std::size_t>(node)];
    const char* letters = letters_.data() + n.first;
    std::int32_t k = 0;
    while (k < n.count && letters[k] != form[i]) ++k;
    node = k < n.count ? child_at(node, k) : add_child(node, form[i]);
  }
  return node;
}

std::int32_t LetterTree::add_child(std::int32_t parent, char letter) {
  if (trimmed_) untrim();
  const auto made = static_cast<std::int32_t>(nodes_.size());
  {
    LetterNode& p = nodes_[parent];
    if (p.count == p.capacity) {
      const std::int32_t capacity = p.count == 0 ? 1 : 2 * p.count;
      const auto moved_to = static_cast<std::int32_t>(slots_.size());
      slots_.resize(slots_.size() + capacity, NO_NODE);
      letters_.resize(letters_.size() + capacity, '\0');
      std::copy_n(slots_.begin() + p.first, p.count, slots_.begin() + moved_to);
      std::copy_n(letters_.begin() + p.first, p.count, letters_.begin() + moved_to);
      p.first = moved_to;
      p.capacity = capacity;
    }
    slots_[p.first + p.count] = made;
    letters_[p.first + p.count] = letter;
    ++p.count;
  }
  nodes_.emplace_back();  // may move the nodes: `p` is not used after this
  return made;
}

void LetterTree::untrim() {
  // In a trimmed tree slot s holds node s; spelling that out lets runs move again.
  slots_.resize(nodes_.size());
  std::iota(slots_.begin(), slots_.end(), 0);
  trimmed_ = false;
}

void LetterTree::trim() {
  if (nodes_.empty()) {
    *this = LetterTree{};
    return;
  }
  // order[i] is the old index of new node i; the children of order[i] are
  // appended in child order when it is reached, so they get consecutive numbers.
  std::vector<std::int32_t> order;
  order.reserve(nodes_.size());
  order.push_back(ROOT);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const LetterNode& node = nodes_[static_cast<std::size_t>(order[i])];
    for (std::int32_t k = 0; k < node.count; ++k) order.push_back(child_at(order[i], k));
  }
  std::vector<LetterNode> renumbered(nodes_.size());
  std::string letters(nodes_.size(), '\0');  // letters[0] stands for no node
  std::int32_t next = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const LetterNode& old = nodes_[static_cast<std::size_t>(order[i])];
    renumbered[i] = LetterNode{next, old.count, old.count, old.item};
    std::copy_n(letters_.begin() + old.first, old.count, letters.begin() + next);
    next += old.count;
  }
  nodes_ = std::move(renumbered);
  letters_ = std::move(letters);
  std::vector<std::int32_t>().swap(slots_);
  trimmed_ = true;
}

}  // namespace varno
