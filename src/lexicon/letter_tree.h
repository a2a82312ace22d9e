// The letter tree of a lexicon section: one node per distinct prefix of the
// forms filed in it, so that a walk can follow a word one letter at a time
// and find, at every node, the items whose form ends there and the letters
// that may come next.
//
// Contract, relied on by the recognizer:
// - Nodes are numbered by int32 indices into one vector; the root, when the
//   tree is not empty, is LetterTree::ROOT. Indices stay valid while the tree
//   grows (a node is never moved to another index or removed); trim()
//   numbers the nodes afresh, so indices taken before it are void after it.
// - letters(n) holds one symbol per child of n, in child order; children stand
//   in the order in which their letter first occurred in an inserted form,
//   and no two children of one node share a letter. child_at(n, k) is the
//   child for letters(n)[k]; child(n, c) finds the child for c (NO_NODE when
//   there is none). Letters are symbols (common/symbol.h) compared exactly;
//   the NULL symbol is an ordinary letter here.
// - item(n) is the data filed at n (NO_ITEM when no form ends there). The
//   tree does not interpret it: for the lexicon it is the index of the first
//   LexiconEntry of the list of entries with that form.
// - Building and destroying use no recursion, so a form of any length cannot
//   exhaust the stack; insert_form indexes at most `limit` letters of a form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/symbol.h"

namespace varno {

// The letter limit the lexicon loader passes to insert_form.
inline constexpr int MAX_FORM_LETTERS = 10000;

inline constexpr std::int32_t NO_NODE = -1;
inline constexpr std::int32_t NO_ITEM = -1;

// A node's children are slots first..first+count-1: slots_[s] is the child
// and letters_[s] its letter. A trimmed tree has its nodes in breadth-first
// order, where slot s holds node s, so a child is found without slots_.
// The room reserved at `first` is kept beside the nodes while the tree
// grows: a trimmed tree, which a large lexicon keeps, has none to spare.
struct LetterNode {
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t item = NO_ITEM;
};

class LetterTree {
 public:
  static constexpr std::int32_t ROOT = 0;

  bool empty() const { return nodes_.empty(); }
  std::int32_t node_count() const { return static_cast<std::int32_t>(nodes_.size()); }

  SymbolView letters(std::int32_t node) const {
    const LetterNode& n = nodes_[node];
    return {letters_.data() + n.first, static_cast<std::size_t>(n.count)};
  }
  std::int32_t item(std::int32_t node) const { return nodes_[node].item; }

  std::int32_t child_at(std::int32_t node, int position) const {
    const std::int32_t slot = nodes_[node].first + position;
    return trimmed_ ? slot : slots_[slot];
  }
  std::int32_t child(std::int32_t node, Symbol letter) const {
    const std::size_t k = letters(node).find(letter);
    return k == SymbolView::npos ? NO_NODE : child_at(node, static_cast<int>(k));
  }

  // The node reached from the root by the letters of `path`, or NO_NODE.
  std::int32_t find(SymbolView path) const;

  // Files `new_item` under the first `limit` letters of `form`, creating the
  // root and the missing nodes. The node's data becomes
  // merge(new_item, its data or NO_ITEM).
  template <class Merge>
  void insert_form(SymbolView form, std::int32_t new_item, Merge&& merge,
                   int limit = MAX_FORM_LETTERS) {
    LetterNode& node = nodes_[make_path(form, limit)];
    node.item = merge(new_item, node.item);
  }

  // Files every forms[i] with items[i], in that order, as insert_form would
  // one by one; an empty tree is built level by level, already trimmed.
  template <class Merge>
  void insert_forms(std::span<const SymbolView> forms, std::span<const std::int32_t> items,
                    Merge&& merge, int limit = MAX_FORM_LETTERS) {
    const std::vector<std::int32_t> ends = make_paths(forms, limit);
    for (std::size_t i = 0; i < ends.size(); ++i) {
      LetterNode& node = nodes_[static_cast<std::size_t>(ends[i])];
      node.item = merge(items[i], node.item);
    }
  }

  // Numbers the nodes breadth-first, so that the children of a node are
  // consecutive nodes, and trims the arrays; done once a tree is complete.
  // Growing the tree afterwards stays correct.
  void trim();

 private:
  std::int32_t make_path(SymbolView form, int limit);
  // The node of each form, made as make_path would.
  std::vector<std::int32_t> make_paths(std::span<const SymbolView> forms, int limit);
  std::int32_t add_child(std::int32_t parent, Symbol letter);
  void untrim();

  std::vector<LetterNode> nodes_;
  SymbolString letters_;             // child letters, a run per node in child order
  std::vector<std::int32_t> slots_;  // child indices, beside letters_; unused when trimmed_
  std::vector<std::int32_t> room_;   // by node, the slots reserved at first; unused when trimmed_
  bool trimmed_ = false;
};

}  // namespace varno
