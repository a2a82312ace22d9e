#include "recognizer/look_ahead.h"

#include <algorithm>
#include <array>

namespace varno {

namespace {

using Set = std::array<std::uint64_t, LookAhead::SET_BITS / 64>;

void add_bit(Set& set, unsigned bit) { set[bit >> 6] |= std::uint64_t{1} << (bit & 63u); }

void add_all(Set& set, const Set& more) {
  for (std::size_t w = 0; w < set.size(); ++w) set[w] |= more[w];
}

// Adds `more` with every bit b moved to (b + by) mod SET_BITS.
void add_rotated(Set& set, const Set& more, unsigned by) {
  constexpr unsigned WORDS = LookAhead::SET_BITS / 64;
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
                     Symbol null_symbol, std::size_t max_sets, std::size_t max_nodes) {
  const auto nodes = static_cast<std::size_t>(trees.node_count());
  if (nodes > max_nodes) return;
  const int null_code = null_symbol != 0 ? machine.symbol_of(null_symbol) : -1;
  const bool has_null = null_code >= 0;
  // Symbol numbers, the number of a letter that is no symbol, the end.
  const auto symbols = static_cast<std::size_t>(machine.symbol_count()) + 1;
  end_ = static_cast<std::uint32_t>(symbols);
  const auto lexical_of = [&](int k) { return machine.pair_lexical_code(k); };
  const auto surface_of = [&](int k) { return machine.pair_surface_code(k); };

  // The pairs of each lexical symbol, and the surface symbols a lexical
  // NULL consumes without a letter of the tree (allowed at every node).
  std::vector<std::vector<int>> pairs_of_lexical(symbols);
  std::vector<std::uint8_t> quiet(static_cast<std::size_t>(machine.pair_count()));
  Set everywhere{};
  std::vector<int> null_lexical_pairs;
  for (int k = 0; k < machine.pair_count(); ++k) {
    pairs_of_lexical[lexical_of(k)].push_back(k);
    quiet[static_cast<std::size_t>(k)] = is_quiet(machine, k) ? 1 : 0;
    if (has_null && lexical_of(k) == null_code) {
      add_bit(everywhere, bit_of(surface_of(k)));
      null_lexical_pairs.push_back(k);
    }
  }

  // What the entries' lists need, read once in file order: entries are
  // large, and the nodes reach them in no order.
  const std::size_t entry_count = lexicon.entries.size();
  std::vector<std::int32_t> next_entry(entry_count);
  std::vector<std::int32_t> continuation(entry_count);
  for (std::size_t e = 0; e < entry_count; ++e) {
    next_entry[e] = lexicon.entries[e].next_same_form;
    continuation[e] = lexicon.entries[e].continuation;
  }

  // Each node's own characters and its moves that consume nothing: to a
  // child by a NULL letter or a pair x:NULL, to a section's root through an
  // entry's continuation. `loud`: such a move may write a message.
  std::vector<Set> first(nodes, everywhere);
  std::vector<std::uint8_t> loud(nodes, 0);
  std::vector<std::uint32_t> edge_start(nodes + 1, 0);
  std::vector<std::int32_t> edges;
  for (std::size_t at = 0; at < nodes; ++at) {
    const auto n = static_cast<std::int32_t>(at);
    Set& own = first[at];
    edge_start[at] = static_cast<std::uint32_t>(edges.size());
    for (std::int32_t m = trees.children_begin(n); m < trees.children_end(n); ++m) {
      const SearchTrees::Letter letter = trees.letter_of(m);
      bool zero_move = has_null && letter == null_code;
      if (letter < symbols) {
        for (const int k : pairs_of_lexical[letter]) {
          add_bit(own, bit_of(surface_of(k)));
          if (has_null && surface_of(k) == null_code) {
            zero_move = true;
            if (quiet[static_cast<std::size_t>(k)] == 0) loud[at] = 1;
          }
        }
      }
      if (zero_move) edges.push_back(m);
    }
    for (std::int32_t e = trees.node(n).entry; e != NO_ENTRY;) {
      const std::int32_t to = continuation[static_cast<std::size_t>(e)];
      if (to >= 0 && to < lexicon.alternation_count()) {
        for (const std::int32_t member :
             lexicon.alternations[static_cast<std::size_t>(to)].member_sections) {
          if (member < 0 || member >= lexicon.section_count() || trees.root(member) == NO_NODE) {
            loud[at] = 1;
          } else {
            edges.push_back(trees.root(member));
          }
        }
      } else {
        add_bit(own, bit_of(end_));
      }
      e = next_entry[static_cast<std::size_t>(e)];
    }
  }
  edge_start[nodes] = static_cast<std::uint32_t>(edges.size());

  // The moves that consume nothing form a graph whose strongly connected
  // components (Tarjan's algorithm, without recursion) come out after every
  // component they lead to: members[component_start[c] ..) in that order.
  // A node without such moves is a component of its own, ready at once. A
  // component with a cycle re-enters a section at the same input, which
  // the cycle guard reports: it is loud.
  constexpr std::int32_t UNSEEN = -1;
  std::vector<std::int32_t> index(nodes, UNSEEN);
  std::vector<std::int32_t> low(nodes, 0);
  std::vector<std::uint8_t> on_stack(nodes, 0);
  std::vector<std::int32_t> component_of(nodes, 0);
  std::vector<std::uint8_t> cyclic(nodes, 0);
  std::vector<std::int32_t> stack;
  std::vector<std::int32_t> members;
  std::vector<std::uint32_t> component_start;
  struct Visit {
    std::int32_t node;
    std::uint32_t edge;
  };
  std::vector<Visit> visits;
  std::int32_t next_index = 0;
  for (std::size_t at = 0; at < nodes; ++at) {
    if (edge_start[at] != edge_start[at + 1]) continue;
    index[at] = next_index++;
    component_of[at] = -1;  // alone and without moves: nothing to join
  }
  const auto visit = [&](std::int32_t v) {
    const auto at = static_cast<std::size_t>(v);
    index[at] = low[at] = next_index++;
    stack.push_back(v);
    on_stack[at] = 1;
    visits.push_back(Visit{v, edge_start[at]});
  };
  for (std::size_t start = 0; start < nodes; ++start) {
    if (index[start] != UNSEEN) continue;
    visit(static_cast<std::int32_t>(start));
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
  // they lead to have; a loud one allows everything.
  Set every{};
  every.fill(~std::uint64_t{0});
  const auto close = [&](std::vector<Set>& sets, bool mark) {
    for (std::size_t c = 0; c + 1 < component_start.size(); ++c) {
      Set joined{};
      bool cycle = component_start[c + 1] - component_start[c] > 1;
      bool noisy = false;
      for (std::uint32_t i = component_start[c]; i < component_start[c + 1]; ++i) {
        const auto member = static_cast<std::size_t>(members[i]);
        add_all(joined, sets[member]);
        noisy = noisy || loud[member] != 0;
        for (std::uint32_t e = edge_start[member]; e < edge_start[member + 1]; ++e) {
          const auto to = static_cast<std::size_t>(edges[e]);
          if (to == member) cycle = true;  // a section whose root re-enters it
          if (component_of[to] != static_cast<std::int32_t>(c)) {
            add_all(joined, sets[to]);
            noisy = noisy || loud[to] != 0;
          }
        }
      }
      noisy = noisy || cycle;
      if (noisy) joined = every;
      for (std::uint32_t i = component_start[c]; i < component_start[c + 1]; ++i) {
        const auto member = static_cast<std::size_t>(members[i]);
        sets[member] = joined;
        if (mark) {
          loud[member] = noisy ? 1 : 0;
          cyclic[member] = cycle ? 1 : 0;
        }
      }
    }
  };
  // A loud node without moves allows everything too.
  for (std::size_t at = 0; at < nodes; ++at) {
    if (component_of[at] < 0 && loud[at] != 0) first[at] = every;
  }
  // `loud` is final after the first closing, so the second marks nothing.
  close(first, true);

  // The pairs of characters some path consumes first, as bits pair_bit:
  // each move that consumes a character c, to a node m, contributes c
  // followed by each character m allows. The search steps such a pair
  // before it looks at m, so a pair some rule has no column for allows
  // every pair of characters.
  std::vector<Set> pairs(nodes);
  const auto add_move = [&](Set& own, int k, std::size_t to) {
    add_rotated(own, quiet[static_cast<std::size_t>(k)] != 0 ? first[to] : every,
                pair_bit(surface_of(k), 0));
  };
  for (std::size_t at = 0; at < nodes; ++at) {
    const auto n = static_cast<std::int32_t>(at);
    Set& own = pairs[at];
    if (loud[at] != 0) {
      own = every;
      continue;
    }
    for (const int k : null_lexical_pairs) add_move(own, k, at);
    for (std::int32_t m = trees.children_begin(n); m < trees.children_end(n); ++m) {
      const SearchTrees::Letter letter = trees.letter_of(m);
      if (letter >= symbols) continue;
      for (const int k : pairs_of_lexical[letter]) add_move(own, k, static_cast<std::size_t>(m));
    }
  }
  close(pairs, false);

  for (std::int32_t s = 0; s < lexicon.section_count(); ++s) {
    const std::int32_t root = trees.root(s);
    const bool cycle = root != NO_NODE && cyclic[static_cast<std::size_t>(root)] != 0;
    section_roots_.push_back(cycle ? NO_NODE : root);
    may_cycle_.push_back(cycle ? 1 : 0);
  }

  // Equal records are kept once, found through an open-addressed table of
  // their offsets that is never more than half full.
  std::vector<std::uint32_t> table(64, UINT32_MAX);
  std::size_t kept = 0;
  std::uint64_t both[RECORD_WORDS];
  const auto hash_of = [](const std::uint64_t* s) {
    std::uint64_t h = 0;
    for (std::size_t w = 0; w < RECORD_WORDS; ++w) h = (h ^ s[w]) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(h ^ (h >> 29));
  };
  const auto place = [&](std::uint32_t offset) {
    const std::size_t mask = table.size() - 1;
    std::size_t at = hash_of(sets_.data() + offset) & mask;
    while (table[at] != UINT32_MAX) at = (at + 1) & mask;
    table[at] = offset;
  };
  set_of_node_.resize(nodes);
  for (std::size_t node = 0; node < nodes; ++node) {
    std::copy(first[node].begin(), first[node].end(), both);
    std::copy(pairs[node].begin(), pairs[node].end(), both + SET_WORDS);
    const std::size_t mask = table.size() - 1;
    std::size_t at = hash_of(both) & mask;
    while (table[at] != UINT32_MAX &&
           !std::equal(both, both + RECORD_WORDS, sets_.begin() + table[at])) {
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
      sets_.insert(sets_.end(), both, both + RECORD_WORDS);
      if (2 * kept > table.size()) {
        table.assign(2 * table.size(), UINT32_MAX);
        for (std::size_t offset = 0; offset < sets_.size(); offset += RECORD_WORDS) {
          place(static_cast<std::uint32_t>(offset));
        }
        at = SIZE_MAX;
      }
    }
    set_of_node_[node] =
        at != SIZE_MAX ? table[at] : static_cast<std::uint32_t>(sets_.size() - RECORD_WORDS);
  }
}

}  // namespace varno
