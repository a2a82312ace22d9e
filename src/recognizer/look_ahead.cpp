#include "recognizer/look_ahead.h"

#include <algorithm>
#include <array>

namespace varno {

namespace {

using PairSet = std::array<std::uint64_t, LookAhead::PAIR_BITS / 64>;

// Adds `more` with every bit b moved to (b + by) mod PAIR_BITS.
void add_rotated(PairSet& set, const PairSet& more, unsigned by) {
  constexpr unsigned WORDS = LookAhead::PAIR_BITS / 64;
  const unsigned words = by >> 6;
  const unsigned bits = by & 63u;
  for (unsigned w = 0; w < WORDS; ++w) {
    const std::uint64_t word = more[w];
    set[(w + words) % WORDS] |= word << bits;
    if (bits != 0) set[(w + words + 1) % WORDS] |= word >> (64 - bits);
  }
}

// True when every rule has a column for pair k, so that stepping it never
// reports a missing column. Row 0 of every table exists and holds no
// NO_COLUMN.
bool is_quiet(const RuleMachine& machine, int k) {
  for (std::size_t r = 0; r < machine.rule_count(); ++r) {
    if (machine.next_state(r, 0, k) == NO_COLUMN) return false;
  }
  return true;
}

}  // namespace

LookAhead::LookAhead(const Lexicon& lexicon, const SearchTrees& trees, const RuleMachine& machine,
                     Symbol null_symbol, std::size_t max_sets) {
  const auto nodes = static_cast<std::int32_t>(trees.node_count());
  const int null_code = null_symbol != 0 ? machine.symbol_of(null_symbol) : -1;
  const bool has_null = null_code >= 0;
  // Symbol numbers, the number of a letter that is no symbol, the end.
  const auto symbols = static_cast<std::size_t>(machine.symbol_count()) + 1;
  end_ = static_cast<std::uint32_t>(symbols);
  char_words_ = (symbols + 1 + 63) / 64;
  const std::size_t words = char_words_;
  const auto lexical_of = [&](int k) { return machine.pair_lexical_code(k); };
  const auto surface_of = [&](int k) { return machine.pair_surface_code(k); };

  // The pairs of each lexical symbol, and the surface symbols a lexical
  // NULL consumes without a letter of the tree (allowed at every node).
  std::vector<std::vector<int>> pairs_of_lexical(symbols);
  std::vector<bool> quiet(static_cast<std::size_t>(machine.pair_count()));
  std::vector<std::uint64_t> everywhere(words, 0);
  const auto add_char = [](std::uint64_t* set, std::uint32_t c) {
    set[c >> 6] |= std::uint64_t{1} << (c & 63u);
  };
  std::vector<int> null_lexical_pairs;
  for (int k = 0; k < machine.pair_count(); ++k) {
    pairs_of_lexical[lexical_of(k)].push_back(k);
    quiet[static_cast<std::size_t>(k)] = is_quiet(machine, k);
    if (has_null && lexical_of(k) == null_code) {
      add_char(everywhere.data(), surface_of(k));
      null_lexical_pairs.push_back(k);
    }
  }

  // Each node's own characters and its moves that consume nothing: to a
  // child by a NULL letter or a pair x:NULL, to a section's root through an
  // entry's continuation. `loud`: such a move may write a message.
  // set[n * words ..) is node n's set of characters.
  std::vector<std::uint64_t> set(static_cast<std::size_t>(nodes) * words);
  std::vector<std::uint8_t> loud(static_cast<std::size_t>(nodes), 0);
  std::vector<std::uint32_t> edge_start(static_cast<std::size_t>(nodes) + 1, 0);
  std::vector<std::int32_t> edges;
  for (std::int32_t n = 0; n < nodes; ++n) {
    const auto at = static_cast<std::size_t>(n);
    std::uint64_t* own = set.data() + at * words;
    std::copy(everywhere.begin(), everywhere.end(), own);
    edge_start[at] = static_cast<std::uint32_t>(edges.size());
    for (std::int32_t m = trees.children_begin(n); m < trees.children_end(n); ++m) {
      const SearchTrees::Letter letter = trees.letter_of(m);
      bool zero_move = has_null && letter == null_code;
      if (letter < symbols) {
        for (const int k : pairs_of_lexical[letter]) {
          add_char(own, surface_of(k));
          if (has_null && surface_of(k) == null_code) {
            zero_move = true;
            if (!quiet[static_cast<std::size_t>(k)]) loud[at] = 1;
          }
        }
      }
      if (zero_move) edges.push_back(m);
    }
    for (std::int32_t e = trees.node(n).entry; e != NO_ENTRY;) {
      const LexiconEntry& entry = lexicon.entries[static_cast<std::size_t>(e)];
      if (entry.continuation >= 0 && entry.continuation < lexicon.alternation_count()) {
        for (const std::int32_t member :
             lexicon.alternations[static_cast<std::size_t>(entry.continuation)].member_sections) {
          if (member < 0 || member >= lexicon.section_count() || trees.root(member) == NO_NODE) {
            loud[at] = 1;
          } else {
            edges.push_back(trees.root(member));
          }
        }
      } else {
        add_char(own, end_);
      }
      e = entry.next_same_form;
    }
  }
  edge_start[static_cast<std::size_t>(nodes)] = static_cast<std::uint32_t>(edges.size());

  // The moves that consume nothing form a graph whose strongly connected
  // components (Tarjan's algorithm, without recursion) come out after every
  // component they lead to: members_[component_start[c] ..) in that order.
  // A component with a cycle re-enters a section at the same input, which
  // the cycle guard reports: it is loud.
  constexpr std::int32_t UNSEEN = -1;
  std::vector<std::int32_t> index(static_cast<std::size_t>(nodes), UNSEEN);
  std::vector<std::int32_t> low(static_cast<std::size_t>(nodes), 0);
  std::vector<std::uint8_t> on_stack(static_cast<std::size_t>(nodes), 0);
  std::vector<std::int32_t> component_of(static_cast<std::size_t>(nodes), 0);
  std::vector<std::uint8_t> cyclic(static_cast<std::size_t>(nodes), 0);
  std::vector<std::int32_t> stack;
  std::vector<std::int32_t> members;
  std::vector<std::uint32_t> component_start;
  struct Visit {
    std::int32_t node;
    std::uint32_t edge;
  };
  std::vector<Visit> visits;
  std::int32_t next_index = 0;
  const auto visit = [&](std::int32_t v) {
    const auto at = static_cast<std::size_t>(v);
    index[at] = low[at] = next_index++;
    stack.push_back(v);
    on_stack[at] = 1;
    visits.push_back(Visit{v, edge_start[at]});
  };
  for (std::int32_t start = 0; start < nodes; ++start) {
    if (index[static_cast<std::size_t>(start)] != UNSEEN) continue;
    visit(start);
    while (!visits.empty()) {
      Visit& top = visits.back();
      const auto v = static_cast<std::size_t>(top.node);
      if (top.edge < edge_start[v + 1]) {
        const std::int32_t w = edges[top.edge++];
        const auto wi = static_cast<std::size_t>(w);
        if (index[wi] == UNSEEN) {
          visit(w);
        } else if (on_stack[wi]) {
          low[v] = std::min(low[v], index[wi]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        // v heads a component: its members stand above it on the stack.
        const auto component = static_cast<std::int32_t>(component_start.size());
        component_start.push_back(static_cast<std::uint32_t>(members.size()));
        std::int32_t member = 0;
        do {
          member = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(member)] = 0;
          component_of[static_cast<std::size_t>(member)] = component;
          members.push_back(member);
        } while (member != top.node);
      }
      const std::int32_t finished_low = low[v];
      visits.pop_back();
      if (!visits.empty()) {
        const auto parent = static_cast<std::size_t>(visits.back().node);
        low[parent] = std::min(low[parent], finished_low);
      }
    }
  }
  component_start.push_back(static_cast<std::uint32_t>(members.size()));

  // Each component takes what its members have and what the components
  // they lead to have; a loud one allows everything. sets[n * width ..) is
  // node n's set.
  const auto close = [&](std::vector<std::uint64_t>& sets, std::size_t width, bool mark) {
    std::vector<std::uint64_t> joined(width);
    const auto add_all = [&](std::size_t node) {
      for (std::size_t w = 0; w < width; ++w) joined[w] |= sets[node * width + w];
    };
    for (std::size_t c = 0; c + 1 < component_start.size(); ++c) {
      std::fill(joined.begin(), joined.end(), 0);
      bool cycle = component_start[c + 1] - component_start[c] > 1;
      bool noisy = false;
      for (std::uint32_t i = component_start[c]; i < component_start[c + 1]; ++i) {
        const auto member = static_cast<std::size_t>(members[i]);
        add_all(member);
        noisy = noisy || loud[member] != 0;
        for (std::uint32_t e = edge_start[member]; e < edge_start[member + 1]; ++e) {
          const auto to = static_cast<std::size_t>(edges[e]);
          if (to == member) cycle = true;  // a section whose root re-enters it
          if (component_of[to] != static_cast<std::int32_t>(c)) {
            add_all(to);
            noisy = noisy || loud[to] != 0;
          }
        }
      }
      noisy = noisy || cycle;
      if (noisy) std::fill(joined.begin(), joined.end(), ~std::uint64_t{0});
      for (std::uint32_t i = component_start[c]; i < component_start[c + 1]; ++i) {
        const auto member = static_cast<std::size_t>(members[i]);
        std::copy(joined.begin(), joined.end(),
                  sets.begin() + static_cast<std::ptrdiff_t>(member * width));
        if (mark) {
          loud[member] = noisy ? 1 : 0;
          cyclic[member] = cycle ? 1 : 0;
        }
      }
    }
  };
  // `loud` is final after the first closing, so the second marks nothing.
  close(set, words, true);

  // The pairs of characters some path consumes first, as bits pair_bit:
  // each move that consumes a character c, to a node m, contributes c
  // followed by each character m allows. The search steps such a pair
  // before it looks at m, so a pair some rule has no column for allows
  // every pair of characters.
  constexpr std::size_t PAIR_WORDS = PAIR_BITS / 64;
  std::vector<std::uint64_t> pairs(static_cast<std::size_t>(nodes) * PAIR_WORDS, 0);
  PairSet every{};
  every.fill(~std::uint64_t{0});
  PairSet then{};
  const auto add_move = [&](PairSet& own, int k, std::size_t to) {
    // The characters of node `to` folded into PAIR_BITS bits, c at c mod
    // PAIR_BITS: pair_bit(x, c) is then that bit moved by pair_bit(x, 0).
    then.fill(0);
    if (quiet[static_cast<std::size_t>(k)]) {
      for (std::size_t w = 0; w < words; ++w) then[w % PAIR_WORDS] |= set[to * words + w];
    }
    add_rotated(own, quiet[static_cast<std::size_t>(k)] ? then : every, pair_bit(surface_of(k), 0));
  };
  PairSet own{};
  for (std::int32_t n = 0; n < nodes; ++n) {
    const auto at = static_cast<std::size_t>(n);
    own.fill(0);
    for (const int k : null_lexical_pairs) add_move(own, k, at);
    for (std::int32_t m = trees.children_begin(n); m < trees.children_end(n); ++m) {
      const SearchTrees::Letter letter = trees.letter_of(m);
      if (letter >= symbols) continue;
      for (const int k : pairs_of_lexical[letter]) add_move(own, k, static_cast<std::size_t>(m));
    }
    std::copy(own.begin(), own.end(), pairs.begin() + static_cast<std::ptrdiff_t>(at * PAIR_WORDS));
  }
  close(pairs, PAIR_WORDS, false);

  for (std::int32_t s = 0; s < lexicon.section_count(); ++s) {
    const std::int32_t root = trees.root(s);
    const bool cycle = root != NO_NODE && cyclic[static_cast<std::size_t>(root)] != 0;
    section_roots_.push_back(cycle ? NO_NODE : root);
    may_cycle_.push_back(cycle ? 1 : 0);
  }

  // Equal records are kept once, found through an open-addressed table of
  // their offsets that is never more than half full.
  const std::size_t record = words + PAIR_WORDS;
  std::vector<std::uint32_t> table(64, UINT32_MAX);
  std::size_t kept = 0;
  const auto hash_of = [record](const std::uint64_t* s) {
    std::uint64_t h = 0;
    for (std::size_t w = 0; w < record; ++w) h = (h ^ s[w]) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(h ^ (h >> 29));
  };
  const auto place = [&](std::uint32_t offset) {
    const std::size_t mask = table.size() - 1;
    std::size_t at = hash_of(sets_.data() + offset) & mask;
    while (table[at] != UINT32_MAX) at = (at + 1) & mask;
    table[at] = offset;
  };
  set_of_node_.resize(static_cast<std::size_t>(nodes));
  std::vector<std::uint64_t> both(record);
  for (std::int32_t n = 0; n < nodes; ++n) {
    const auto node = static_cast<std::size_t>(n);
    std::copy_n(set.begin() + static_cast<std::ptrdiff_t>(node * words), words, both.begin());
    std::copy_n(pairs.begin() + static_cast<std::ptrdiff_t>(node * PAIR_WORDS), PAIR_WORDS,
                both.begin() + static_cast<std::ptrdiff_t>(words));
    const std::size_t mask = table.size() - 1;
    std::size_t at = hash_of(both.data()) & mask;
    while (table[at] != UINT32_MAX &&
           !std::equal(both.begin(), both.end(), sets_.begin() + table[at])) {
      at = (at + 1) & mask;
    }
    if (table[at] == UINT32_MAX) {
      if (++kept > max_sets) {
        sets_ = {};
        set_of_node_ = {};
        section_roots_ = {};
        may_cycle_ = {};
        return;
      }
      table[at] = static_cast<std::uint32_t>(sets_.size());
      sets_.insert(sets_.end(), both.begin(), both.end());
      if (2 * kept > table.size()) {
        table.assign(2 * table.size(), UINT32_MAX);
        for (std::size_t offset = 0; offset < sets_.size(); offset += record) {
          place(static_cast<std::uint32_t>(offset));
        }
        at = SIZE_MAX;
      }
    }
    set_of_node_[node] =
        at != SIZE_MAX ? table[at] : static_cast<std::uint32_t>(sets_.size() - record);
  }
}

}  // namespace varno
