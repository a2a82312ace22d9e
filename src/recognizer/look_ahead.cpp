#include "recognizer/look_ahead.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>

namespace varno {

namespace {

// True when every rule has a column for pair k, so that stepping it never
// reports a missing column. Row 0 of every table exists and holds no
// NO_COLUMN.
bool is_quiet(const RuleMachine& machine, int k) {
  for (std::size_t r = 0; r < machine.rule_count(); ++r) {
    if (machine.next_state(r, 0, k) == NO_COLUMN) return false;
  }
  return true;
}

// A pair a node may consume first: its surface symbol's place among the
// pair bits (pair_bit(surface, 0)), and whether stepping it may report a
// missing column, in which case every character may follow.
struct Move {
  std::uint8_t rotation;
  bool loud;
};

// Adds the characters `follow` (a set of `WORDS` words, bit c of word w
// standing for the characters 64 w + c modulo its size) after the first
// character of `move` to the pair bits `pairs`.
template <std::size_t WORDS>
[[gnu::always_inline]] inline void add_pairs(std::uint64_t* pairs,
                                             const std::array<std::uint64_t, WORDS>& follow,
                                             Move move) {
  constexpr unsigned PAIR_WORDS = LookAhead::PAIR_BITS / 64;
  const unsigned first_word = move.rotation >> 6;
  const unsigned bit = move.rotation & 63u;
  for (std::size_t w = 0; w < WORDS; ++w) {
    const std::uint64_t bits = move.loud ? ~std::uint64_t{0} : follow[w];
    const unsigned word = (first_word + static_cast<unsigned>(w)) % PAIR_WORDS;
    pairs[word] |= bits << bit;
    if (bit != 0) pairs[(word + 1) % PAIR_WORDS] |= bits >> (64 - bit);
  }
}

// Strongly connected components of a small graph (Tarjan's algorithm,
// without recursion): each vertex's component, numbered so that a
// component comes after every component it leads to. `edges` of vertex v
// are edges[edge_start[v] .. edge_start[v + 1]).
std::vector<std::int32_t> components_of(const std::vector<std::uint32_t>& edge_start,
                                        const std::vector<std::int32_t>& edges) {
  const std::size_t count = edge_start.size() - 1;
  constexpr std::int32_t UNSEEN = -1;
  std::vector<std::int32_t> index(count, UNSEEN);
  std::vector<std::int32_t> low(count, 0);
  std::vector<std::uint8_t> on_stack(count, 0);
  std::vector<std::int32_t> component(count, 0);
  std::vector<std::int32_t> stack;
  struct Visit {
    std::int32_t vertex;
    std::uint32_t edge;
  };
  std::vector<Visit> visits;
  std::int32_t next_index = 0;
  std::int32_t next_component = 0;
  const auto visit = [&](std::int32_t v) {
    const auto at = static_cast<std::size_t>(v);
    index[at] = low[at] = next_index++;
    stack.push_back(v);
    on_stack[at] = 1;
    visits.push_back(Visit{v, edge_start[at]});
  };
  for (std::size_t start = 0; start < count; ++start) {
    if (index[start] != UNSEEN) continue;
    visit(static_cast<std::int32_t>(start));
    while (!visits.empty()) {
      Visit& top = visits.back();
      const auto v = static_cast<std::size_t>(top.vertex);
      if (top.edge < edge_start[v + 1]) {
        const std::int32_t w = edges[top.edge++];
        const auto wi = static_cast<std::size_t>(w);
        if (index[wi] == UNSEEN) {
          visit(w);
        } else if (on_stack[wi] != 0) {
          low[v] = std::min(low[v], index[wi]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        // v heads a component: its members stand above it on the stack.
        std::int32_t member = 0;
        do {
          member = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(member)] = 0;
          component[static_cast<std::size_t>(member)] = next_component;
        } while (member != top.vertex);
        ++next_component;
      }
      const std::int32_t finished_low = low[v];
      visits.pop_back();
      if (!visits.empty()) {
        const auto parent = static_cast<std::size_t>(visits.back().vertex);
        low[parent] = std::min(low[parent], finished_low);
      }
    }
  }
  return component;
}

}  // namespace

// The moves that consume nothing are a node's children by a NULL letter or
// by a letter x with a pair x:NULL, and a section's root through an entry's
// continuation. A node's characters are its own and those of where such
// moves lead; its pairs are each consuming move's character followed by
// the characters of the node it leads to, and the pairs of where the moves
// that consume nothing lead. A node is loud when such a move may write a
// message, or leads to a loud node; a loud node allows everything.
//
// Children are numbered above their parents, so that, going from the last
// node to the first, a node's children are always done before it. Roots
// are not: the nodes a root reaches without consuming (its closure) are
// done first, section after section in an order in which a section comes
// after those its closure continues into. Sections whose closures continue
// into each other in a circle are re-entered at one input, so their
// closures are loud. The characters of every node are worked out before any
// node's pairs, which need the characters of its children.
template <std::size_t WORDS>
class LookAhead::Builder {
 public:
  using Characters = std::array<std::uint64_t, WORDS>;

  Builder(LookAhead& out, const Lexicon& lexicon, const SearchTrees& trees,
          const RuleMachine& machine, Symbol null_symbol, const LookAheadBounds& bounds)
      : out_(out),
        lexicon_(lexicon),
        trees_(trees),
        nodes_(trees.node_count()),
        symbols_(static_cast<std::size_t>(machine.symbol_count()) + 1),
        max_sets_(std::clamp<std::size_t>(bounds.max_sets, 1, MAX_SETS)),
        small_section_(nodes_ <= bounds.full_nodes ? SIZE_MAX : bounds.small_section),
        covered_depth_(bounds.covered_depth) {
    out_.end_ = static_cast<std::uint32_t>(symbols_);
    out_.character_mask_ = static_cast<std::uint32_t>(64 * WORDS - 1);
    every_.fill(~std::uint64_t{0});
    read_pairs(machine, null_symbol);
    read_entries();
  }

  void build() {
    find_closures();
    const std::vector<std::int32_t> order = order_sections();
    find_ranges();
    characters_ = std::make_unique_for_overwrite<Characters[]>(nodes_);
    loud_ = std::make_unique_for_overwrite<std::uint8_t[]>(nodes_);
    out_.record_of_node_.assign(nodes_, 0);
    Record every{};
    std::fill(std::begin(every.words), std::end(every.words), ~std::uint64_t{0});
    out_.records_.push_back(every);
    slots_.assign(1024, 0);
    place(0);

    // The closures, section after section, then the other nodes of each
    // section that have characters; their characters first, then the
    // records of those that have one.
    for (const std::int32_t s : order) {
      for (const std::int32_t n : closure_of(s)) {
        if (cyclic_[static_cast<std::size_t>(s)] != 0) {
          characters_[static_cast<std::size_t>(n)] = every_;
          loud_[static_cast<std::size_t>(n)] = 1;
        } else {
          find_characters(n, ranges_[static_cast<std::size_t>(s)].characters_end);
        }
      }
    }
    for (const Range& range : ranges_) {
      for (std::int32_t n = range.characters_end; n-- > range.root;) {
        if (in_closure_[static_cast<std::size_t>(n)] == 0) find_characters(n, range.characters_end);
      }
    }
    for (const std::int32_t s : order) {
      const Range& range = ranges_[static_cast<std::size_t>(s)];
      for (const std::int32_t n : closure_of(s)) find_record(n, range.characters_end);
    }
    std::vector<std::int32_t> below;
    for (const Range& range : ranges_) {
      // The children past the covered levels that a covered node reaches
      // without consuming get records too, or the node would take every
      // pair of theirs.
      below.clear();
      for (std::int32_t n = range.root; n < range.records_end; ++n) {
        for (std::int32_t m = std::max(trees_.children_begin(n), range.records_end);
             m < std::min(trees_.children_end(n), range.characters_end); ++m) {
          const SearchTrees::Letter letter = trees_.letter_of(m);
          if (letter < symbols_ && zero_letter_[letter] != 0) below.push_back(m);
        }
      }
      for (auto m = below.rbegin(); m != below.rend(); ++m) find_record(*m, range.characters_end);
      for (std::int32_t n = range.records_end; n-- > range.root;) {
        if (in_closure_[static_cast<std::size_t>(n)] == 0) find_record(n, range.characters_end);
      }
    }

    for (std::int32_t s = 0; s < lexicon_.section_count(); ++s) {
      const bool cycle = cyclic_[static_cast<std::size_t>(s)] != 0;
      out_.section_roots_.push_back(cycle ? NO_NODE : trees_.root(s));
      out_.may_cycle_.push_back(cycle ? 1 : 0);
    }
  }

 private:
  void add_character(Characters& set, std::size_t c) const {
    set[(c >> 6) % WORDS] |= std::uint64_t{1} << (c & 63u);
  }
  static void add_all(Characters& set, const Characters& more) {
    for (std::size_t w = 0; w < WORDS; ++w) set[w] |= more[w];
  }
  bool is_alternation(std::int32_t to) const {
    return to >= 0 && to < lexicon_.alternation_count();
  }

  // Per letter: the characters its pairs consume, whether it leads to its
  // child without consuming (a NULL letter, or a pair x:NULL), whether
  // such a pair may report a missing column, and its pairs as moves.
  void read_pairs(const RuleMachine& machine, Symbol null_symbol) {
    const int null_code = null_symbol != 0 ? machine.symbol_of(null_symbol) : -1;
    letter_characters_.assign(symbols_, Characters{});
    zero_letter_.assign(symbols_, 0);
    loud_letter_.assign(symbols_, 0);
    if (null_code >= 0) zero_letter_[static_cast<std::size_t>(null_code)] = 1;
    std::vector<std::vector<Move>> moves(symbols_);
    for (int k = 0; k < machine.pair_count(); ++k) {
      const std::size_t lexical = machine.pair_lexical_code(k);
      const std::size_t surface = machine.pair_surface_code(k);
      const Move move{static_cast<std::uint8_t>(pair_bit(static_cast<std::uint32_t>(surface), 0)),
                      !is_quiet(machine, k)};
      add_character(letter_characters_[lexical], surface);
      moves[lexical].push_back(move);
      if (null_code >= 0 && static_cast<int>(surface) == null_code) {
        zero_letter_[lexical] = 1;
        if (move.loud) loud_letter_[lexical] = 1;
      }
      // A lexical NULL consumes its surface character at every node.
      if (null_code >= 0 && static_cast<int>(lexical) == null_code) {
        add_character(everywhere_, surface);
        null_moves_.push_back(move);
      }
    }
    move_start_.push_back(0);
    for (const std::vector<Move>& of_letter : moves) {
      moves_.insert(moves_.end(), of_letter.begin(), of_letter.end());
      move_start_.push_back(static_cast<std::uint32_t>(moves_.size()));
    }
  }

  // What the entries' lists need, read once in file order when every node
  // gets a record: entries are large, and the nodes reach them in no
  // order. With a few nodes, reading the few entries they reach costs less.
  void read_entries() {
    if (small_section_ == SIZE_MAX) {
      const std::size_t count = lexicon_.entries.size();
      next_entry_.resize(count);
      continuation_.resize(count);
      for (std::size_t e = 0; e < count; ++e) {
        next_entry_[e] = lexicon_.entries[e].next_same_form;
        continuation_[e] = lexicon_.entries[e].continuation;
      }
    }
    alternation_done_.assign(static_cast<std::size_t>(lexicon_.alternation_count()), 0);
    alternation_characters_.resize(alternation_done_.size());
    alternation_pairs_.resize(alternation_done_.size());
    alternation_loud_.assign(alternation_done_.size(), 0);
  }

  std::int32_t next_entry(std::int32_t e) const {
    const auto at = static_cast<std::size_t>(e);
    return next_entry_.empty() ? lexicon_.entries[at].next_same_form : next_entry_[at];
  }
  std::int32_t continuation(std::int32_t e) const {
    const auto at = static_cast<std::size_t>(e);
    return continuation_.empty() ? lexicon_.entries[at].continuation : continuation_[at];
  }

  // The member sections of alternation `to` that have a root; `to_missing`
  // is called for each member that has none.
  template <class ToRoot, class ToMissing>
  void for_each_member(std::int32_t to, const ToRoot& to_root, const ToMissing& to_missing) const {
    for (const std::int32_t member :
         lexicon_.alternations[static_cast<std::size_t>(to)].member_sections) {
      if (member < 0 || member >= lexicon_.section_count() || trees_.root(member) == NO_NODE) {
        to_missing();
      } else {
        to_root(member, trees_.root(member));
      }
    }
  }

  // Each section's closure, in falling node order (children before
  // parents), and the sections each closure continues into.
  void find_closures() {
    in_closure_.assign(nodes_, 0);
    const auto sections = static_cast<std::size_t>(lexicon_.section_count());
    closure_start_.assign(sections + 1, 0);
    section_edge_start_.assign(sections + 1, 0);
    std::vector<std::int32_t> stack;
    for (std::size_t s = 0; s < sections; ++s) {
      closure_start_[s] = static_cast<std::uint32_t>(closure_.size());
      section_edge_start_[s] = static_cast<std::uint32_t>(section_edges_.size());
      const std::int32_t root = trees_.root(static_cast<std::int32_t>(s));
      if (root != NO_NODE) stack.push_back(root);
      while (!stack.empty()) {
        const std::int32_t n = stack.back();
        stack.pop_back();
        in_closure_[static_cast<std::size_t>(n)] = 1;
        closure_.push_back(n);
        for (std::int32_t m = trees_.children_begin(n); m < trees_.children_end(n); ++m) {
          const SearchTrees::Letter letter = trees_.letter_of(m);
          if (letter < symbols_ && zero_letter_[letter] != 0) stack.push_back(m);
        }
        for (std::int32_t e = trees_.node(n).entry; e != NO_ENTRY; e = next_entry(e)) {
          const std::int32_t to = continuation(e);
          if (!is_alternation(to)) continue;
          for_each_member(
              to, [&](std::int32_t member, std::int32_t) { section_edges_.push_back(member); },
              [] {});
        }
      }
      std::sort(closure_.begin() + closure_start_[s], closure_.end(), std::greater<>());
    }
    closure_start_[sections] = static_cast<std::uint32_t>(closure_.size());
    section_edge_start_[sections] = static_cast<std::uint32_t>(section_edges_.size());
  }

  std::span<const std::int32_t> closure_of(std::int32_t s) const {
    const auto at = static_cast<std::size_t>(s);
    return std::span<const std::int32_t>(closure_.data() + closure_start_[at],
                                         closure_start_[at + 1] - closure_start_[at]);
  }

  // Each section's nodes that get a record, and those whose characters
  // their records need: all of a small section's; of a larger one, those
  // down to covered_depth_ letters from the root, and two levels more. A
  // section's nodes stand level after level, so each is a run of numbers
  // from the root; a level ends where the children of its first node
  // begin.
  void find_ranges() {
    ranges_.assign(static_cast<std::size_t>(lexicon_.section_count()), Range{0, 0, 0});
    for (std::int32_t s = 0; s < lexicon_.section_count(); ++s) {
      const std::int32_t root = trees_.root(s);
      if (root == NO_NODE) continue;
      std::int32_t end = static_cast<std::int32_t>(nodes_);
      for (std::int32_t next = s + 1; next < lexicon_.section_count(); ++next) {
        if (trees_.root(next) != NO_NODE) {
          end = trees_.root(next);
          break;
        }
      }
      Range range{root, end, end};
      if (static_cast<std::size_t>(end - root) > small_section_) {
        std::int32_t level_end = root + 1;
        for (std::size_t depth = 1; depth <= covered_depth_ + 2 && level_end < end; ++depth) {
          if (depth == covered_depth_ + 1) range.records_end = level_end;
          level_end = std::max(level_end, trees_.children_begin(level_end));
        }
        range.characters_end = std::min(level_end, end);
        range.records_end = std::min(range.records_end, range.characters_end);
      }
      ranges_[static_cast<std::size_t>(s)] = range;
    }
  }

  // The sections in an order in which each comes after those its closure
  // continues into, marking those that take part in a circle.
  std::vector<std::int32_t> order_sections() {
    const std::size_t sections = closure_start_.size() - 1;
    const std::vector<std::int32_t> component = components_of(section_edge_start_, section_edges_);
    std::vector<std::uint32_t> size(sections, 0);
    for (const std::int32_t c : component) ++size[static_cast<std::size_t>(c)];
    cyclic_.assign(sections, 0);
    for (std::size_t s = 0; s < sections; ++s) {
      bool cycle = size[static_cast<std::size_t>(component[s])] > 1;
      for (std::uint32_t e = section_edge_start_[s]; e < section_edge_start_[s + 1]; ++e) {
        cycle = cycle || section_edges_[e] == static_cast<std::int32_t>(s);
      }
      cyclic_[s] = cycle ? 1 : 0;
    }
    std::vector<std::int32_t> order(sections);
    for (std::size_t s = 0; s < sections; ++s) order[s] = static_cast<std::int32_t>(s);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
      return component[static_cast<std::size_t>(a)] < component[static_cast<std::size_t>(b)];
    });
    return order;
  }

  // The characters and loudness of the members' roots of alternation `to`,
  // worked out the first time they are asked for: then every member's
  // closure is done.
  void find_alternation_characters(std::int32_t to) {
    const auto at = static_cast<std::size_t>(to);
    Characters joined{};
    bool loud = false;
    for_each_member(
        to,
        [&](std::int32_t, std::int32_t root) {
          add_all(joined, characters_[static_cast<std::size_t>(root)]);
          loud = loud || loud_[static_cast<std::size_t>(root)] != 0;
        },
        [&] { loud = true; });
    alternation_characters_[at] = joined;
    alternation_loud_[at] = loud ? 1 : 0;
    alternation_done_[at] = 1;
  }
  // Their pairs, once every member's root has its record.
  void find_alternation_pairs(std::int32_t to) {
    const auto at = static_cast<std::size_t>(to);
    std::array<std::uint64_t, PAIR_WORDS> joined{};
    for_each_member(
        to,
        [&](std::int32_t, std::int32_t root) {
          const Record& record =
              out_.records_[out_.record_of_node_[static_cast<std::size_t>(root)]];
          for (std::size_t w = 0; w < PAIR_WORDS; ++w)
            joined[w] |= record.words[CHARACTER_WORDS + w];
        },
        [] {});
    alternation_pairs_[at] = joined;
    alternation_done_[at] = 2;
  }

  // A child from `limit` on has no characters worked out: the node takes
  // it for loud, and its record is the one the search tests itself.
  void find_characters(std::int32_t n, std::int32_t limit) {
    Characters set = everywhere_;
    bool loud = false;
    for (std::int32_t m = trees_.children_begin(n); m < trees_.children_end(n); ++m) {
      const SearchTrees::Letter letter = trees_.letter_of(m);
      if (letter >= symbols_) continue;
      add_all(set, letter_characters_[letter]);
      if (zero_letter_[letter] != 0) {
        if (m >= limit) {
          loud = true;
          break;
        }
        add_all(set, characters_[static_cast<std::size_t>(m)]);
        loud = loud || loud_letter_[letter] != 0 || loud_[static_cast<std::size_t>(m)] != 0;
      }
    }
    for (std::int32_t e = trees_.node(n).entry; e != NO_ENTRY; e = next_entry(e)) {
      const std::int32_t to = continuation(e);
      if (!is_alternation(to)) {
        add_character(set, symbols_);
        continue;
      }
      if (alternation_done_[static_cast<std::size_t>(to)] == 0) find_alternation_characters(to);
      add_all(set, alternation_characters_[static_cast<std::size_t>(to)]);
      loud = loud || alternation_loud_[static_cast<std::size_t>(to)] != 0;
    }
    characters_[static_cast<std::size_t>(n)] = loud ? every_ : set;
    loud_[static_cast<std::size_t>(n)] = loud ? 1 : 0;
  }

  void find_record(std::int32_t n, std::int32_t limit) {
    const auto at = static_cast<std::size_t>(n);
    if (loud_[at] != 0) return;  // record 0
    Record record{};
    std::uint64_t* pairs = record.words + CHARACTER_WORDS;
    for (const Move move : null_moves_) add_pairs(pairs, characters_[at], move);
    for (std::int32_t m = trees_.children_begin(n); m < trees_.children_end(n); ++m) {
      const SearchTrees::Letter letter = trees_.letter_of(m);
      if (letter >= symbols_) continue;
      const auto child = static_cast<std::size_t>(m);
      const Characters& follow = m < limit ? characters_[child] : every_;
      for (std::uint32_t k = move_start_[letter]; k < move_start_[letter + 1u]; ++k) {
        add_pairs(pairs, follow, moves_[k]);
      }
      if (zero_letter_[letter] != 0) {
        const Record& below = out_.records_[out_.record_of_node_[child]];
        for (std::size_t w = 0; w < PAIR_WORDS; ++w) pairs[w] |= below.words[CHARACTER_WORDS + w];
      }
    }
    for (std::int32_t e = trees_.node(n).entry; e != NO_ENTRY; e = next_entry(e)) {
      const std::int32_t to = continuation(e);
      if (!is_alternation(to)) continue;
      if (alternation_done_[static_cast<std::size_t>(to)] != 2) find_alternation_pairs(to);
      const auto& more = alternation_pairs_[static_cast<std::size_t>(to)];
      for (std::size_t w = 0; w < PAIR_WORDS; ++w) pairs[w] |= more[w];
    }
    std::copy(characters_[at].begin(), characters_[at].end(), record.words);
    out_.record_of_node_[at] = keep(record);
  }

  // The number of an equal record, kept now if there is none; past the
  // bound, of one with the same characters and every pair, or 0.
  std::uint16_t keep(Record& record) {
    std::uint32_t found = look_up(record);
    if (found != 0 || out_.records_.size() < max_sets_) return as_number(found, record);
    std::fill(record.words + CHARACTER_WORDS, std::end(record.words), ~std::uint64_t{0});
    found = look_up(record);
    return found != 0 ? static_cast<std::uint16_t>(found - 1) : 0;
  }
  std::uint16_t as_number(std::uint32_t found, const Record& record) {
    if (found != 0) return static_cast<std::uint16_t>(found - 1);
    out_.records_.push_back(record);
    const std::size_t number = out_.records_.size() - 1;
    if (2 * out_.records_.size() > slots_.size()) {
      slots_.assign(2 * slots_.size(), 0);
      for (std::size_t r = 0; r < out_.records_.size(); ++r) place(r);
    } else {
      place(number);
    }
    return static_cast<std::uint16_t>(number);
  }

  static bool same(const Record& a, const Record& b) {
    std::uint64_t differ = 0;
    for (std::size_t w = 0; w < WORDS; ++w) differ |= a.words[w] ^ b.words[w];
    for (std::size_t w = CHARACTER_WORDS; w < CHARACTER_WORDS + PAIR_WORDS; ++w) {
      differ |= a.words[w] ^ b.words[w];
    }
    return differ == 0;
  }
  static std::size_t hash_of(const Record& record) {
    std::uint64_t h = 0;
    for (std::size_t w = 0; w < WORDS; ++w) h = (h ^ record.words[w]) * 0x9E3779B97F4A7C15u;
    for (std::size_t w = CHARACTER_WORDS; w < CHARACTER_WORDS + PAIR_WORDS; ++w) {
      h = (h ^ record.words[w]) * 0x9E3779B97F4A7C15u;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  // Equal records are found through an open-addressed table of their
  // numbers plus one, never more than half full.
  std::uint32_t look_up(const Record& record) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash_of(record) & mask; slots_[at] != 0; at = (at + 1) & mask) {
      if (same(out_.records_[slots_[at] - 1], record)) return slots_[at];
    }
    return 0;
  }
  void place(std::size_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash_of(out_.records_[number]) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<std::uint32_t>(number + 1);
  }

  LookAhead& out_;
  const Lexicon& lexicon_;
  const SearchTrees& trees_;
  const std::size_t nodes_;
  // Symbol numbers, and the number of a letter that is no symbol.
  const std::size_t symbols_;
  const std::size_t max_sets_;
  const std::size_t small_section_;
  const std::size_t covered_depth_;
  Characters every_{};
  Characters everywhere_{};  // what a lexical NULL consumes
  std::vector<Characters> letter_characters_;
  std::vector<std::uint8_t> zero_letter_;
  std::vector<std::uint8_t> loud_letter_;
  std::vector<Move> moves_;  // of letter x: moves_[move_start_[x] .. move_start_[x + 1])
  std::vector<std::uint32_t> move_start_;
  std::vector<Move> null_moves_;
  std::vector<std::int32_t> next_entry_;
  std::vector<std::int32_t> continuation_;
  // Per alternation: 0, then 1 once its characters are known, 2 once its
  // pairs are too.
  std::vector<std::uint8_t> alternation_done_;
  std::vector<Characters> alternation_characters_;
  std::vector<std::array<std::uint64_t, PAIR_WORDS>> alternation_pairs_;
  std::vector<std::uint8_t> alternation_loud_;
  std::vector<std::uint8_t> in_closure_;
  std::vector<std::int32_t> closure_;  // of section s: closure_[closure_start_[s] ..)
  std::vector<std::uint32_t> closure_start_;
  std::vector<std::int32_t> section_edges_;
  std::vector<std::uint32_t> section_edge_start_;
  std::vector<std::uint8_t> cyclic_;
  struct Range {
    std::int32_t root;
    std::int32_t records_end;
    std::int32_t characters_end;
  };
  std::vector<Range> ranges_;  // by section, all 0 for one without a root
  // Only for the nodes of the ranges' characters.
  std::unique_ptr<Characters[]> characters_;
  std::unique_ptr<std::uint8_t[]> loud_;
  std::vector<std::uint32_t> slots_;
};

LookAhead::LookAhead(const Lexicon& lexicon, const SearchTrees& trees, const RuleMachine& machine,
                     Symbol null_symbol, const LookAheadBounds& bounds) {
  if (trees.node_count() > bounds.max_nodes) return;
  // The characters: symbol numbers, the number of a letter that is no
  // symbol, the end.
  const auto characters = static_cast<std::size_t>(machine.symbol_count()) + 2;
  if (characters <= 64) {
    Builder<1>(*this, lexicon, trees, machine, null_symbol, bounds).build();
  } else if (characters <= 128) {
    Builder<2>(*this, lexicon, trees, machine, null_symbol, bounds).build();
  } else {
    Builder<4>(*this, lexicon, trees, machine, null_symbol, bounds).build();
  }
}

}  // namespace varno
