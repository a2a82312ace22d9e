// The recognizer: every analysis of one word against a language's lexicon
// and two-level rules, in a fixed order.
//
// A Recognizer is built once from a Language and compiles the rules into
// next-state tables indexed by (state, feasible pair); it then recognizes any
// number of words. It keeps a reference to the Language, which must outlive
// it and not change. Two recognizers share nothing, so several languages can
// be recognized side by side; one recognizer is not reentrant.
//
// recognize() writes its messages to `err` and, for the log's share of them
// (the text of ERROR 800 and the trace), to `log` when one is given.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexicon/language.h"
#include "recognizer/recognition_result.h"

namespace varno {

// The steps of the search are inlined into its loop: the calls cost more
// than the steps themselves. They are used in recognizer.cpp only.
#define HOT_INLINE [[gnu::always_inline]] inline

class Recognizer {
 public:
  explicit Recognizer(const Language& language);

  // Appends the analyses of `word` to `results`, which is cleared first, in
  // the order of the search. `trace` switches the recognition trace on.
  void recognize(std::string_view word, bool trace, std::FILE* log, std::FILE* err,
                 RecognitionResults& results);
  RecognitionResults recognize(std::string_view word, bool trace, std::FILE* log,
                               std::FILE* err);

  // True when the last call of recognize wrote anything (a message or the
  // trace), so that its results alone do not stand for the call.
  bool last_call_wrote() const { return wrote_; }

  // The search of one word stops after this many steps (frames entered or
  // replayed from the memory) with WARNING 806, keeping what it found.
  static constexpr std::uint64_t MAX_SEARCH_STEPS = 10'000'000;
  // A word's search starts remembering what it found below each frame once
  // it has taken this many steps: below that the bookkeeping would cost
  // more than it saves. The memory never changes a result, an order or a
  // message, so tests may switch it on from the first step.
  static constexpr std::uint64_t MEMORY_AFTER_STEPS = 20'000;
  void set_memory_after_steps(std::uint64_t steps) { memory_after_ = steps; }

  // A state vector with every rule in state 1.
  std::vector<std::int16_t> start_states() const;

  // Offers the pair lexical:surface to every rule in order, advancing
  // `states`. 0 when all accept; otherwise the number (from 1) of the first
  // rule that rejects the pair (after ERROR 801 to `err` when that rule has
  // no column for it); the rules after it are not stepped.
  int step_rules(char lexical, char surface, std::span<std::int16_t> states,
                 std::FILE* err) const;

  // 0 when every rule is in a final state, otherwise the number (from 1) of
  // the first that is not.
  int check_final_states(std::span<const std::int16_t> states) const;

  // True when every character of `word` is alphabetic or the NULL symbol;
  // otherwise ERROR 800 to `err`, its text also to `log`, and false.
  bool check_word_characters(std::string_view word, std::FILE* log, std::FILE* err) const;

 private:
  // What a frame of the search does next.
  enum Phase : std::uint8_t { ENTRIES, NULL_SURFACE, SURFACE, NULL_LETTER, DONE };

  // One level of the search. The search runs on an explicit stack of these,
  // so the length of a word is bounded by memory, never by the call stack.
  struct Frame {
    std::uint64_t letter_mask;  // bit (c & 63) set for every letter c of the node
    std::size_t input;          // index of the first unmatched character of the word
    std::size_t lexical_length;
    std::size_t gloss_length;
    std::int32_t states;   // the rule states, as an interned vector
    std::int32_t section;  // the section the position is in
    std::int32_t node;     // a node of that section's tree, as an index into node_facts_
    std::uint64_t found_before;  // analyses found (repeats included) before this frame began
    // For the memory (frames pushed while it is on): the context id of the
    // section entries on the path above at the same input, and the start of
    // the frame's share of the found log.
    std::int32_t context;
    std::int32_t memo_outer;  // the context of the frame's key: the one above it
    std::uint32_t log_start;
    // The length of the lexical buffer without NULL symbols, worked out
    // when the memory needs it.
    std::uint32_t kept_length;
    // The nearest frame at or above this one that entered a section, and for
    // such a frame the one above it; they chain the section entries of the
    // path for the cycle guard.
    std::int32_t entered_at;
    std::int32_t outer_entry;
    std::int32_t entry;    // entry list cursor (ENTRIES)
    std::uint32_t cursor;  // member index (ENTRIES) or pair list index
    Phase phase;
    bool continued;
    bool by_alternation;  // entered through a continuation class
    bool remembered;      // pushed while the memory was on: its findings are kept
  };

  // A message met during the search, kept so that a replay repeats it.
  struct Notice {
    int number;          // 801, 802, 803 or 805
    std::int32_t value;  // the rule number (801) or the section (803, 805)
    char lexical;        // the pair (801)
    char surface;
  };
  // One finding below a remembered frame: a notice, or an analysis as the
  // text of a result after the frame's own: its lexical form from `kept`,
  // its gloss from `gloss_from`. The word's results outlive its memory.
  struct MemoItem {
    std::int32_t notice;  // index into notices_, or -1 for an analysis
    std::uint32_t result;
    std::uint32_t kept;
    std::uint32_t gloss_from;
  };
  // What the search below one frame found, items_[first .. first + count).
  struct MemoEntry {
    std::uint32_t first;
    std::uint32_t count;
    bool found;  // an analysis was found (perhaps a repeat)
  };
  // An open-addressed table of four-number keys, emptied in constant time
  // by moving to a new stamp.
  struct MemoSlot {
    std::uint32_t key[4];
    std::uint32_t stamp;
    std::uint32_t value;
  };

  // What a step into a node looks at (node_facts_).
  struct NodeFacts {
    std::uint64_t letter_bits;  // bit_of each letter of the node's children
    std::int32_t entry;         // the head of its entry list
    // The node's children are first .. the next node's first - 1. Stored
    // as ~first when a child's letter has no bit of its own (own_bit_);
    // otherwise the children stand in the order of their letters' bits.
    std::int32_t first;
  };

  void compile_rules();
  // The state of rule r after feasible pair k from state s: 0 when the rule
  // blocks, NO_COLUMN when no column of the rule holds the pair.
  std::int16_t next_state(std::size_t r, std::int16_t s, int k) const {
    const CompiledRule& rule = compiled_[r];
    const std::int16_t column = rule.pair_column[k];
    if (column < 0) return NO_COLUMN;
    return rule.next[static_cast<std::size_t>(s) * rule.columns + static_cast<std::size_t>(column)];
  }

  // The state vectors met so far are interned: each gets an id, and the
  // step from vector v on feasible pair k is worked out once and kept in
  // transitions_[v * pair_count_ + k]. A step then costs one load.
  std::int32_t intern(const std::int16_t* states);
  std::int32_t work_out_step(std::int32_t states, int k);
  void reset_interned();
  // The id of the vector after pair k from `states`, or -1 when a rule
  // rejects the pair (after ERROR 801 when it has no column for it).
  HOT_INLINE std::int32_t step_pair(std::int32_t states, int k);

  std::uint64_t bit_of(char letter) const { return letter_bits_[static_cast<unsigned char>(letter)]; }
  // The child of the frame's node for `letter`, or NO_NODE.
  std::int32_t child_of(const Frame& frame, char letter) const {
    const std::uint64_t bit = bit_of(letter);
    if ((frame.letter_mask & bit) == 0) return NO_NODE;
    const auto at = static_cast<std::size_t>(frame.node);
    const std::int32_t stored = node_facts_[at].first;
    if (stored >= 0 && own_bit_[static_cast<unsigned char>(letter)]) {
      // Only this letter has this bit, so the child exists; the children
      // with lower bits come before it.
      return stored + std::popcount(frame.letter_mask & (bit - 1));
    }
    const std::int32_t stored_end = node_facts_[at + 1].first;
    const auto first = static_cast<std::size_t>(stored >= 0 ? stored : ~stored);
    const auto end = static_cast<std::size_t>(stored_end >= 0 ? stored_end : ~stored_end);
    // Most nodes have a few letters, where a plain scan beats a library call.
    if (end - first > 8) {
      const void* found = std::memchr(node_letters_.data() + first, letter, end - first);
      return found == nullptr ? NO_NODE
                              : static_cast<std::int32_t>(static_cast<const char*>(found) -
                                                          node_letters_.data());
    }
    for (std::size_t k = first; k < end; ++k) {
      if (node_letters_[k] == letter) return static_cast<std::int32_t>(k);
    }
    return NO_NODE;
  }

  // True when a frame at `node` with `input` left would try nothing: no
  // entry ends there and no step can apply. Such a frame is never pushed.
  HOT_INLINE bool leads_nowhere(std::int32_t node, std::size_t input) const;
  void search();
  // Pushes a frame for the search below a position, or, when the memory
  // holds what that search finds, replays it. True when a frame was pushed.
  HOT_INLINE bool push_frame(std::int32_t section, std::int32_t node, std::int32_t states,
                             std::size_t input,
                             std::size_t lexical_length, std::size_t gloss_length, bool by_alternation);
  HOT_INLINE void place_frame(std::int32_t section, std::int32_t node, std::int32_t states,
                   std::size_t input, std::size_t lexical_length, std::size_t gloss_length,
                   bool by_alternation);
  bool push_watched(std::int32_t section, std::int32_t node, std::int32_t states,
                    std::size_t input, std::size_t lexical_length, std::size_t gloss_length,
                    bool by_alternation);
  bool push_remembered(std::int32_t section, std::int32_t node, std::int32_t states,
                       std::size_t input, std::size_t lexical_length, std::size_t gloss_length,
                       bool by_alternation);
  void remember(const Frame& done);
  void replay(const MemoEntry& entry, std::size_t lexical_length, std::size_t gloss_length);
  std::int32_t context_of(std::size_t depth);
  std::uint32_t kept_length_of(std::size_t depth);
  MemoSlot& find_slot(std::vector<MemoSlot>& table, const std::uint32_t (&key)[4]) const;
  std::uint32_t look_up(std::vector<MemoSlot>& table, std::size_t& used,
                        const std::uint32_t (&key)[4], std::uint32_t value_if_new);
  void stop_search();
  void clear_memory();
  // Reports a notice of the search and logs it for the remembered frames.
  void notice(const Notice& n);
  HOT_INLINE void pop_frame();
  // Enters member section `section` from the top frame: checks it, guards
  // against a cycle, and pushes its root. False when nothing was pushed.
  bool enter_section(std::int32_t section, std::size_t gloss_length);
  bool is_cycle(std::int32_t section, std::size_t input) const;
  // Each runs one step of the top frame until it pushes a child (true) or
  // has tried every alternative of the step (false, the frame moves on).
  HOT_INLINE bool run_entries();
  HOT_INLINE bool run_null_surface();
  HOT_INLINE bool run_surface();
  HOT_INLINE bool run_null_letter();
  void record(std::size_t lexical_length, std::size_t gloss_length);
  // Appends an analysis unless an equal one (lexical form and gloss) was
  // found before for this word, and logs it for the remembered frames.
  void add_analysis(std::string_view lexical_form, std::string_view gloss);
  static std::size_t hash_result(std::string_view lexical_form, std::string_view gloss);
  void insert_result_slot(std::uint32_t r);
  // Writes the lexical character at `position`; the buffer only grows.
  void write_lexical(std::size_t position, char lexical) {
    if (position >= lexical_.size()) lexical_.resize(2 * position + 16);
    lexical_[position] = lexical;
  }

  const RuleSet& rules_;
  const Lexicon& lexicon_;
  std::size_t rule_count_ = 0;
  int pair_count_ = 0;
  char null_symbol_ = 0;
  int boundary_pair_ = -1;  // the BOUNDARY pair's index when it is feasible

  // Each rule's table as in the file, states times its own columns, with a
  // row 0 that is never used, and the rule's column for each feasible pair.
  struct CompiledRule {
    const std::int16_t* pair_column;  // Rule::pair_column, or no_columns_
    const std::int16_t* next;         // next[s * columns + c]: the state after column c from s
    std::size_t columns;
  };
  std::vector<std::int16_t> table_;
  std::vector<CompiledRule> compiled_;
  std::vector<std::int16_t> no_columns_;
  // final_[final_offset_[r] + s]: state s of rule r is final.
  std::vector<std::uint8_t> final_;
  std::vector<std::size_t> final_offset_;
  // The feasible pairs with surface character c are
  // surface_pairs_[surface_start_[c] .. surface_start_[c + 1]), in pair order.
  std::vector<std::int16_t> surface_pairs_;
  std::vector<std::uint32_t> surface_start_;
  std::vector<std::int16_t> null_surface_pairs_;  // pairs whose surface side is NULL
  // Filters that let a frame pass over a step at once: the letter bits
  // (bit_of) of the lexical sides of the NULL-surface pairs and of the pairs
  // for each surface character, whether a pair for that character has a
  // lexical NULL, and the NULL symbol's own bit.
  std::uint64_t null_surface_bits_ = 0;
  std::uint64_t surface_bits_[256] = {};
  bool surface_lexical_null_[256] = {};
  std::uint64_t null_bit_ = 0;
  // The bit of each byte in the filters: the first 64 form symbols get one
  // each, so that the filters are exact for all but the largest alphabets.
  std::uint64_t letter_bits_[256] = {};
  // The bytes whose bit no other byte has: the first 64 form symbols.
  bool own_bit_[256] = {};
  // The letter trees of all sections, copied once into one breadth-first
  // numbering where a node's children are consecutive, with what a step
  // looks at kept together so that trying a child costs one load. Each
  // section's nodes are followed by one that only ends the last child run;
  // node_letters_[n] is the letter that leads to node n.
  std::vector<NodeFacts> node_facts_;
  std::string node_letters_;
  std::vector<std::int32_t> section_root_;  // NO_NODE for a section without entries
  const char* pair_lexical_ = nullptr;
  bool form_symbol_[256] = {};

  // Per call of recognize; kept between calls so that their room is reused.
  std::string_view word_;
  bool trace_ = false;
  std::FILE* log_ = nullptr;
  std::FILE* err_ = nullptr;
  RecognitionResults* results_ = nullptr;
  bool cycle_reported_ = false;
  bool wrote_ = false;
  std::vector<Frame> frames_;  // frames_[0 .. depth_) are the search's levels
  std::size_t depth_ = 0;
  // Interned state vectors: vector v is interned_[v * rule_count_ ..], its
  // final flag interned_final_[v]; interned_ids_ finds a vector's id.
  std::vector<std::int16_t> interned_;
  std::vector<std::uint8_t> interned_final_;
  std::unordered_map<std::string, std::int32_t> interned_ids_;
  std::int32_t interned_count_ = 0;
  std::int32_t start_states_ = -1;  // every rule in state 1, once interned
  std::vector<std::int32_t> transitions_;
  std::vector<std::int16_t> scratch_;
  std::string key_;
  std::string lexical_;
  std::string gloss_;
  std::string message_word_;  // the word as a C string, for messages

  // Per word: the steps taken, the analyses found with their repeats.
  std::uint64_t steps_ = 0;
  std::uint64_t found_ = 0;
  std::uint64_t memory_after_ = MEMORY_AFTER_STEPS;
  std::uint64_t watch_steps_ = 0;  // the step at which the memory or the bound acts
  bool memory_on_ = false;
  bool memory_full_ = false;
  bool stopped_ = false;
  // The analyses found, as a set once there are several: result_slots_
  // holds indices into the results (EMPTY_SLOT for none), result_hashes_
  // each result's hash.
  std::vector<std::uint32_t> result_slots_;
  std::vector<std::size_t> result_hashes_;
  std::string form_;  // scratch: a lexical form without NULL symbols
  std::string replay_form_;
  std::string replay_gloss_;
  // The memory of one word. found_log_ lists, for the remembered frames on
  // the stack, what was found below them in order: an analysis as its
  // result index, a notice as ~its index into notices_.
  std::vector<std::int64_t> found_log_;
  std::vector<Notice> notices_;
  std::vector<MemoItem> items_;
  std::vector<MemoEntry> entries_;
  std::vector<MemoSlot> memo_slots_;     // (node, input, states, context) -> entry
  std::vector<MemoSlot> context_slots_;  // (outer context, section, states) -> context
  std::size_t memo_used_ = 0;
  std::size_t context_used_ = 0;
  std::int32_t context_count_ = 0;
  std::uint32_t stamp_ = 1;
  std::vector<std::uint32_t> seen_stamp_;  // per result: the entry last built with it
  std::uint32_t build_stamp_ = 0;
};

#undef HOT_INLINE

}  // namespace varno
