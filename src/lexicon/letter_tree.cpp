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

std::vector<std::int32_t> LetterTree::make_paths(std::span<const std::string_view> forms,
                                                 int limit) {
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
  // once per letter and no node is moved. The letters are copied together
  // first, since the levels visit the forms out of file order.
  const std::size_t depth_limit = limit > 0 ? static_cast<std::size_t>(limit) : 0;
  // A form adds at most the nodes past its common prefix with the form
  // before it: the exact count when the forms come sorted, as word lists do.
  std::size_t bound = 1;
  std::size_t letter_count = 0;
  std::string_view previous;
  for (const std::string_view whole : forms) {
    const std::string_view form = whole.substr(0, std::min(whole.size(), depth_limit));
    const std::size_t shared =
        static_cast<std::size_t>(std::mismatch(form.begin(), form.end(), previous.begin(),
                                               previous.end())
                                     .first -
                                 form.begin());
    bound += form.size() - shared;
    letter_count += form.size();
    previous = form;
  }
  std::string text;
  text.reserve(letter_count);
  // What is left of a form: its letters text[at .. end), and its index.
  struct Reach {
    std::uint32_t at;
    std::uint32_t end;
    std::int32_t form;
  };
  std::vector<Reach> group;  // the forms that reach the nodes of one level, node after node
  group.reserve(forms.size());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(text.size());
    text.append(forms[i].substr(0, std::min(forms[i].size(), depth_limit)));
    group.push_back(Reach{at, static_cast<std::uint32_t>(text.size()), static_cast<std::int32_t>(i)});
  }
  nodes_.reserve(bound);
  letters_.reserve(bound);
  nodes_.emplace_back();
  letters_.push_back('\0');  // letters_[0] stands for no node

  // The forms of node level_first + k are group[bounds[k] .. bounds[k + 1]).
  std::vector<std::int32_t> bounds{0, static_cast<std::int32_t>(forms.size())};
  std::vector<Reach> next_group(forms.size());
  std::vector<std::int32_t> next_bounds;
  std::int32_t bucket_of[256];
  std::fill(std::begin(bucket_of), std::end(bucket_of), -1);
  unsigned char seen[256];
  std::int32_t fill[256];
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
          parent.count = parent.capacity = 1;
          nodes_.emplace_back();
          letters_.push_back(text[r.at]);
          next_group[next_forms++] = Reach{r.at + 1, r.end, r.form};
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
        const auto c = static_cast<unsigned char>(text[r.at]);
        if (bucket_of[c] < 0) {
          bucket_of[c] = distinct;
          seen[distinct] = c;
          fill[distinct] = 0;
          ++distinct;
        }
        ++fill[bucket_of[c]];
      }
      parent.count = parent.capacity = distinct;
      // fill[b] becomes where the next form of part b goes in next_group.
      for (int b = 0; b < distinct; ++b) {
        const std::int32_t size = fill[b];
        fill[b] = static_cast<std::int32_t>(next_forms);
        next_forms += static_cast<std::size_t>(size);
        next_bounds.push_back(static_cast<std::int32_t>(next_forms));
        nodes_.emplace_back();
        letters_.push_back(static_cast<char>(seen[b]));
      }
      for (std::size_t g = from; g < to; ++g) {
        const Reach& r = group[g];
        if (r.at == r.end) continue;
        const auto c = static_cast<unsigned char>(text[r.at]);
        next_group[static_cast<std::size_t>(fill[bucket_of[c]]++)] = Reach{r.at + 1, r.end, r.form};
      }
      for (int b = 0; b < distinct; ++b) bucket_of[seen[b]] = -1;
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
