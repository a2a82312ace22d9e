// Insertion walks the form from the root, one letter per step: an existing
// child is followed, a missing one is appended as the node's last child, so
// children keep the order in which their letters first occurred. The child
// indices and letters of a node sit in one run of the shared slot arrays; a
// run that is full moves to the end of the arrays with twice the room, which
// keeps appending cheap without a heap block per node.
#include "lexicon/letter_tree.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace varno {

std::int32_t LetterTree::find(SymbolView path) const {
  if (empty()) return NO_NODE;
  std::int32_t node = ROOT;
  for (const Symbol c : path) {
    node = child(node, c);
    if (node == NO_NODE) break;
  }
  return node;
}

std::int32_t LetterTree::make_path(SymbolView form, int limit) {
  if (nodes_.empty()) {
    nodes_.emplace_back();
    room_.assign(1, 0);
  }
  std::int32_t node = ROOT;
  const std::size_t count = limit > 0 ? std::min(form.size(), static_cast<std::size_t>(limit)) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Most nodes have a child or two: a plain scan beats a call to find.
    const LetterNode& n = nodes_[static_cast<std::size_t>(node)];
    const Symbol* letters = letters_.data() + n.first;
    std::int32_t k = 0;
    while (k < n.count && letters[k] != form[i]) ++k;
    node = k < n.count ? child_at(node, k) : add_child(node, form[i]);
  }
  return node;
}

std::vector<std::int32_t> LetterTree::make_paths(std::span<const SymbolView> forms, int limit) {
  std::vector<std::int32_t> ends(forms.size(), NO_NODE);
  if (forms.empty()) return ends;
  if (!empty()) {
    for (std::size_t i = 0; i < forms.size(); ++i) ends[i] = make_path(forms[i], limit);
    return ends;
  }
  // Level by level: the forms that reach a node are split by their next
  // letter, in the order the letters first occur among them, and each part
  // reaches one child. Nodes are thus made in breadth-first order, children
  // in child order, which is what trim() would give; each form is looked at
  // once per letter and no node is moved. The letters are read from one
  // string, which is the forms' own when they stand one after the other
  // (as the lexicon passes them) and a copy otherwise, since the levels
  // visit the forms out of their order.
  const std::size_t depth_limit = limit > 0 ? static_cast<std::size_t>(limit) : 0;
  const Symbol* const start = forms[0].data();
  std::size_t letter_count = 0;
  bool together = true;
  for (const SymbolView form : forms) {
    together = together && form.data() == start + letter_count;
    letter_count += form.size();
  }
  SymbolString copy;
  if (!together) {
    letter_count = 0;
    for (const SymbolView form : forms) letter_count += std::min(form.size(), depth_limit);
    copy.reserve(letter_count);
    for (const SymbolView form : forms)
      copy.append(form.substr(0, std::min(form.size(), depth_limit)));
  }
  const SymbolView text = together ? SymbolView(start, letter_count) : SymbolView(copy);
  // What is left of a form: its letters text[at .. end), and its index;
  // its letters before `fresh` are those it shares with the form before it,
  // and `node` is where it has got to.
  struct Reach {
    std::uint32_t at;
    std::uint32_t end;
    std::uint32_t fresh;
    std::int32_t form;
    std::int32_t node;
  };
  std::vector<Reach> group;  // the forms that reach the nodes of one level, node after node
  group.reserve(forms.size());
  // A form adds at most the nodes past its common prefix with the form
  // before it: the exact count when the forms come sorted, as word lists do.
  std::size_t bound = 1;
  bool sorted = true;
  SymbolView previous;
  std::size_t next_at = 0;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(next_at);
    const SymbolView form = text.substr(at, std::min(forms[i].size(), depth_limit));
    next_at += together ? forms[i].size() : form.size();
    const auto shared = static_cast<std::size_t>(
        std::mismatch(form.begin(), form.end(), previous.begin(), previous.end()).first -
        form.begin());
    bound += form.size() - shared;
    if (shared < previous.size()) {
      sorted = sorted && shared < form.size() && form[shared] > previous[shared];
    }
    previous = form;
    group.push_back(Reach{at, at + static_cast<std::uint32_t>(form.size()),
                          at + static_cast<std::uint32_t>(shared), static_cast<std::int32_t>(i),
                          ROOT});
  }
  nodes_.reserve(bound);
  letters_.reserve(bound);
  nodes_.emplace_back();
  letters_.push_back(0);  // letters_[0] stands for no node
  if (sorted) {
    // Sorted forms that share a prefix stand together, and the letters
    // after it come in the order of their first occurrence, so one pass
    // over the forms in file order makes each level: a form makes a node
    // where its letter is past what it shares with the form before, and
    // otherwise is where that form got to. A level's children follow
    // their parents' order; the nodes of the level above then learn where
    // their children start.
    // Sorted, the forms make exactly `bound` nodes, so the arrays are sized
    // at once; a form's end node is written at every level until it ends,
    // which costs less than a branch that guesses wrong.
    nodes_.resize(bound);
    letters_.resize(bound, 0);
    std::size_t made = 1;
    std::size_t level_begin = 0;
    std::size_t active = 0;
    for (const Reach& r : group) {
      ends[static_cast<std::size_t>(r.form)] = ROOT;
      group[active] = r;
      active += r.at != r.end ? 1 : 0;
    }
    while (level_begin != made) {
      const std::size_t level_end = made;
      std::int32_t last = NO_NODE;
      std::size_t kept = 0;
      for (std::size_t g = 0; g < active; ++g) {
        const Reach r = group[g];
        std::int32_t node = last;
        if (r.at >= r.fresh) {
          letters_[made] = text[r.at];
          ++nodes_[static_cast<std::size_t>(r.node)].count;
          node = static_cast<std::int32_t>(made++);
        }
        last = node;
        ends[static_cast<std::size_t>(r.form)] = node;
        group[kept] = Reach{r.at + 1, r.end, r.fresh, r.form, node};
        kept += r.at + 1 != r.end ? 1 : 0;
      }
      auto first = static_cast<std::int32_t>(level_end);
      for (std::size_t n = level_begin; n < level_end; ++n) {
        LetterNode& above = nodes_[n];
        above.first = first;
        first += above.count;
      }
      level_begin = level_end;
      active = kept;
    }
    trimmed_ = true;
    return ends;
  }

  // The forms of node level_first + k are group[bounds[k] .. bounds[k + 1]).
  std::vector<std::int32_t> bounds{0, static_cast<std::int32_t>(forms.size())};
  std::vector<Reach> next_group(forms.size());
  std::vector<std::int32_t> next_bounds;
  // The part of each letter among a node's forms: by table below 256, by
  // map above; `seen` and `fill` hold a part's letter and count.
  std::int32_t bucket_table[256];
  std::fill(std::begin(bucket_table), std::end(bucket_table), -1);
  std::unordered_map<Symbol, std::int32_t> bucket_map;
  const auto bucket_of = [&](Symbol c) -> std::int32_t& {
    return c < 256 ? bucket_table[c] : bucket_map.try_emplace(c, -1).first->second;
  };
  std::vector<Symbol> seen;
  std::vector<std::int32_t> fill;
  std::int32_t level_first = 0;
  std::size_t level_forms = forms.size();
  while (level_forms != 0) {
    std::size_t next_forms = 0;
    next_bounds.assign(1, 0);
    const std::size_t level_count = bounds.size() - 1;
    for (std::size_t k = 0; k < level_count; ++k) {
      const auto node = level_first + static_cast<std::int32_t>(k);
      const auto from = static_cast<std::size_t>(bounds[k]);
      const auto to = static_cast<std::size_t>(bounds[k + 1]);
      LetterNode& parent = nodes_[static_cast<std::size_t>(node)];
      parent.first = static_cast<std::int32_t>(nodes_.size());
      if (to - from == 1) {
        // One form: most nodes, deep in the tree.
        const Reach& r = group[from];
        if (r.at == r.end) {
          ends[static_cast<std::size_t>(r.form)] = node;
        } else {
          parent.count = 1;
          nodes_.emplace_back();
          letters_.push_back(text[r.at]);
          next_group[next_forms++] = Reach{r.at + 1, r.end, r.fresh, r.form, ROOT};
          next_bounds.push_back(static_cast<std::int32_t>(next_forms));
        }
        continue;
      }
      int distinct = 0;
      for (std::size_t g = from; g < to; ++g) {
        const Reach& r = group[g];
        if (r.at == r.end) {
          ends[static_cast<std::size_t>(r.form)] = node;
          continue;
        }
        const Symbol c = text[r.at];
        std::int32_t& bucket = bucket_of(c);
        if (bucket < 0) {
          bucket = distinct;
          if (seen.size() <= static_cast<std::size_t>(distinct)) {
            seen.resize(static_cast<std::size_t>(distinct) + 1);
            fill.resize(static_cast<std::size_t>(distinct) + 1);
          }
          seen[static_cast<std::size_t>(distinct)] = c;
          fill[static_cast<std::size_t>(distinct)] = 0;
          ++distinct;
        }
        ++fill[static_cast<std::size_t>(bucket)];
      }
      parent.count = distinct;
      // fill[b] becomes where the next form of part b goes in next_group.
      for (std::size_t b = 0; b < static_cast<std::size_t>(distinct); ++b) {
        const std::int32_t size = fill[b];
        fill[b] = static_cast<std::int32_t>(next_forms);
        next_forms += static_cast<std::size_t>(size);
        next_bounds.push_back(static_cast<std::int32_t>(next_forms));
        nodes_.emplace_back();
        letters_.push_back(seen[b]);
      }
      for (std::size_t g = from; g < to; ++g) {
        const Reach& r = group[g];
        if (r.at == r.end) continue;
        const std::int32_t bucket = bucket_of(text[r.at]);
        next_group[static_cast<std::size_t>(fill[static_cast<std::size_t>(bucket)]++)] =
            Reach{r.at + 1, r.end, r.fresh, r.form, ROOT};
      }
      for (std::size_t b = 0; b < static_cast<std::size_t>(distinct); ++b) {
        bucket_of(seen[b]) = -1;
      }
    }
    level_first += static_cast<std::int32_t>(level_count);
    level_forms = next_forms;
    group.swap(next_group);
    bounds.swap(next_bounds);
  }
  if (nodes_.size() != nodes_.capacity()) {
    nodes_.shrink_to_fit();
    letters_.shrink_to_fit();
  }
  trimmed_ = true;
  return ends;
}

std::int32_t LetterTree::add_child(std::int32_t parent, Symbol letter) {
  if (trimmed_) untrim();
  const auto made = static_cast<std::int32_t>(nodes_.size());
  {
    LetterNode& p = nodes_[parent];
    std::int32_t& room = room_[static_cast<std::size_t>(parent)];
    if (p.count == room) {
      const std::int32_t capacity = p.count == 0 ? 1 : 2 * p.count;
      const auto moved_to = static_cast<std::int32_t>(slots_.size());
      slots_.resize(slots_.size() + capacity, NO_NODE);
      letters_.resize(letters_.size() + capacity, 0);
      std::copy_n(slots_.begin() + p.first, p.count, slots_.begin() + moved_to);
      std::copy_n(letters_.begin() + p.first, p.count, letters_.begin() + moved_to);
      p.first = moved_to;
      room = capacity;
    }
    slots_[p.first + p.count] = made;
    letters_[p.first + p.count] = letter;
    ++p.count;
  }
  nodes_.emplace_back();  // may move the nodes: `p` is not used after this
  room_.push_back(0);
  return made;
}

void LetterTree::untrim() {
  // In a trimmed tree slot s holds node s; spelling that out lets runs move again.
  slots_.resize(nodes_.size());
  std::iota(slots_.begin(), slots_.end(), 0);
  room_.resize(nodes_.size());
  for (std::size_t n = 0; n < nodes_.size(); ++n) room_[n] = nodes_[n].count;
  trimmed_ = false;
}

void LetterTree::trim() {
  if (trimmed_) return;  // numbered and sized already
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
  SymbolString letters(nodes_.size(), 0);  // letters[0] stands for no node
  std::int32_t next = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const LetterNode& old = nodes_[static_cast<std::size_t>(order[i])];
    renumbered[i] = LetterNode{next, old.count, old.item};
    std::copy_n(letters_.begin() + old.first, old.count, letters.begin() + next);
    next += old.count;
  }
  nodes_ = std::move(renumbered);
  letters_ = std::move(letters);
  std::vector<std::int32_t>().swap(slots_);
  std::vector<std::int32_t>().swap(room_);
  trimmed_ = true;
}

}  // namespace varno
