// The recognizer: every analysis of one word against a language's lexicon
// and two-level rules, in a fixed order.
//
// A Recognizer is built once from a Language: it makes the language's rule
// machine and search trees, which never change afterwards, or uses ones
// shared with other recognizers, and then recognizes any number of words,
// keeping only the search over frames and its per-search state (the
// rule-state cache, the word's memory). It keeps a reference to the
// Language, which must outlive it and not change. Recognizers share nothing
// else, so several may run side by side, in threads or for several
// languages; one recognizer is not reentrant.
//
// recognize() writes its messages to `err` and, for the log's share of them
// (the text of ERROR 800 and the trace), to `log` when one is given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/popcount_clones.h"
#include "lexicon/language.h"
#include "recognizer/look_ahead.h"
#include "recognizer/move_lists.h"
#include "recognizer/recognition_result.h"
#include "recognizer/rule_machine.h"
#include "recognizer/search_trees.h"

namespace varno {

// The search trees of a language, for recognizers that share them.
SearchTrees make_search_trees(const Language& language);

class Recognizer {
 public:
  // With the language's own rule machine and search trees.
  explicit Recognizer(const Language& language);
  // With a rule machine and search trees made for `language` and shared with
  // other recognizers (one per thread, say); they must outlive this one.
  Recognizer(const Language& language, const RuleMachine& machine, const SearchTrees& trees);
  // The same with a look-ahead made for them, shared too.
  Recognizer(const Language& language, const RuleMachine& machine, const SearchTrees& trees,
             const LookAhead& look_ahead);
  // The same with move lists made for them, shared too.
  Recognizer(const Language& language, const RuleMachine& machine, const SearchTrees& trees,
             const LookAhead& look_ahead, const MoveLists& moves);

  // Appends the analyses of `word` to `results`, which is cleared first, in
  // the order of the search. `trace` switches the recognition trace on.
  void recognize(std::string_view word, bool trace, std::FILE* log, std::FILE* err,
                 RecognitionResults& results);
  RecognitionResults recognize(std::string_view word, bool trace, std::FILE* log, std::FILE* err);

  // True when the last call of recognize wrote anything (a message or the
  // trace), so that its results alone do not stand for the call.
  bool last_call_wrote() const { return wrote_; }

  // The search of one word stops after this many steps (frames entered or
  // replayed from the memory) with WARNING 806, keeping what it found.
  static constexpr std::uint64_t MAX_SEARCH_STEPS = 10'000'000;
  // A smaller bound, for fuzzing, where a search that only prints its
  // messages up to the full bound outlasts the fuzzer's time limit.
  void set_step_bound(std::uint64_t steps) {
    step_bound_ = std::min<std::uint64_t>(steps, MAX_SEARCH_STEPS);
  }
  // A word's search starts remembering what it found below each frame once
  // it has taken this many steps: below that the bookkeeping would cost
  // more than it saves. The memory never changes a result, an order or a
  // message, so tests may switch it on from the first step.
  static constexpr std::uint64_t MEMORY_AFTER_STEPS = 20'000;
  void set_memory_after_steps(std::uint64_t steps) { memory_after_ = steps; }

  // The plain search works out at every frame which NULL-surface pairs the
  // node's letters allow, and tries every frame that can take a step; by
  // default it takes each node's list from the MoveLists made at load and,
  // without the trace, skips the frames that the LookAhead shows can find
  // nothing (each unless it outgrew its bound). Both give the same results
  // in the same order with the same messages and trace.
  void set_plain_search(bool plain) {
    plain_search_ = plain || !moves_.available();
    look_ahead_wanted_ = !plain && look_ahead_->available();
  }

  // The language's rules as a machine, usable apart from the search.
  const RuleMachine& rule_machine() const { return machine_; }
  // The machine's own start_states, step_rules and check_final_states, for
  // callers that hold a recognizer.
  std::vector<std::int16_t> start_states() const { return machine_.start_states(); }
  int step_rules(Symbol lexical, Symbol surface, std::span<std::int16_t> states,
                 std::FILE* err) const {
    return machine_.step_rules(lexical, surface, states, err);
  }
  int check_final_states(std::span<const std::int16_t> states) const {
    return machine_.check_final_states(states);
  }

  // True when every character of `word` is alphabetic or the NULL symbol;
  // otherwise ERROR 800 to `err`, its text also to `log`, and false.
  bool check_word_characters(std::string_view word, std::FILE* log, std::FILE* err) const;

 private:
  // What a frame of the search does next.
  enum Phase : std::uint8_t { ENTRIES, NULL_SURFACE, SURFACE, NULL_LETTER, DONE };

  // One level of the search. The search runs on an explicit stack of these,
  // so the length of a word is bounded by memory, never by the call stack.
  struct Frame {
    std::uint64_t letter_mask;  // SearchTrees::bit_of every letter of the node
    std::size_t input;          // index of the first unmatched character of the word
    std::size_t lexical_length;
    std::size_t gloss_length;
    std::int32_t states;         // the rule states, as an id of states_
    std::int32_t section;        // the section the position is in
    std::int32_t node;           // a node of that section's tree (SearchTrees)
    std::uint64_t found_before;  // analyses found (repeats included) before this frame began
    // For the memory (frames pushed while it is on): the context id of the
    // section entries on the path above at the same input, and the start of
    // the frame's share of the found log.
    std::int32_t context;
    std::int32_t memo_outer;  // the context of the frame's key: the one above it
    std::uint32_t log_start;
    // The length in bytes of the text of the lexical buffer without NULL
    // symbols, worked out when the memory needs it.
    std::uint32_t kept_length;
    // The nearest frame at or above this one that entered a section, and for
    // such a frame the one above it; they chain the section entries of the
    // path for the cycle guard.
    std::int32_t entered_at;
    std::int32_t outer_entry;
    // For a frame that entered a section: a filter of the section entries
    // on the path at its input (itself and the chain above it while the
    // input stays), a bit of each entry's section and states (cycle_bit).
    std::uint64_t entries_here;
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
    Symbol lexical;      // the pair (801)
    Symbol surface;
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

  // The id of the vector after pair k from `states`, or -1 when a rule
  // rejects the pair (after ERROR 801 when it has no column for it).
  std::int32_t step_pair(std::int32_t states, int k);
  using Letter = SymbolCodes::Code;
  // Puts the symbol numbers of the characters of `word` at the start of
  // `codes`, which grows as needed but never shrinks, and returns their
  // number; NOT_A_WORD, after ERROR 800 to `err` (its text also to `log`),
  // when a character is neither alphabetic nor the NULL symbol.
  static constexpr std::size_t NOT_A_WORD = SIZE_MAX;
  std::size_t read_word(std::string_view word, std::FILE* log, std::FILE* err,
                        std::vector<Letter>& codes) const;
  // The child of the frame's node for `letter`, or NO_NODE.
  std::int32_t child_of(const Frame& frame, Letter letter) const {
    return trees_.child(frame.node, frame.letter_mask, letter);
  }

  // True when a frame at `node` with `input` left would try nothing: no
  // entry ends there and no step can apply. Such a frame is never pushed.
  bool leads_nowhere(std::int32_t node, std::size_t input) const;
  // True when a frame at `node` with `input` left would find nothing and
  // say nothing (the LookAhead when it is on and covers the node, or else
  // leads_nowhere).
  [[gnu::always_inline]] bool is_dead_end(std::int32_t node, std::size_t input) const {
    if (look_ahead_on_ && look_ahead_->covers(node)) {
      return !look_ahead_->allows(node, next_character(input), next_character(input + 1));
    }
    return leads_nowhere(node, input);
  }
  // The character at `input`, or the look-ahead's end() after the last.
  std::uint32_t next_character(std::size_t input) const {
    return input < word_codes_.size() ? word_codes_[input] : look_ahead_end_;
  }
  // The mark is on this declaration: clang refuses one first given later.
  VARNO_POPCOUNT_CLONES void search();
  // Pushes a frame for the search below a position, or, when the memory
  // holds what that search finds, replays it. True when a frame was pushed.
  bool push_frame(std::int32_t section, std::int32_t node, std::int32_t states, std::size_t input,
                  std::size_t lexical_length, std::size_t gloss_length, bool by_alternation);
  void place_frame(std::int32_t section, std::int32_t node, std::int32_t states, std::size_t input,
                   std::size_t lexical_length, std::size_t gloss_length, bool by_alternation);
  bool push_watched(std::int32_t section, std::int32_t node, std::int32_t states, std::size_t input,
                    std::size_t lexical_length, std::size_t gloss_length, bool by_alternation);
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
  void pop_frame();
  // Enters member section `section` from the top frame: checks it, guards
  // against a cycle, and pushes its root. False when nothing was pushed.
  bool enter_section(std::int32_t section, std::size_t gloss_length);
  bool is_cycle(std::int32_t section, std::size_t input) const;
  static std::uint64_t cycle_bit(std::int32_t section, std::int32_t states) {
    const std::uint32_t mixed = static_cast<std::uint32_t>(section) * 0x9E3779B1u ^
                                static_cast<std::uint32_t>(states) * 0x85EBCA77u;
    return std::uint64_t{1} << (mixed >> 26);
  }
  // Each runs one step of the top frame until it pushes a child (true) or
  // has tried every alternative of the step (false, the frame moves on).
  // `frame` is the top frame.
  bool run_entries(Frame& frame);
  bool run_null_surface(Frame& frame);
  // Tries NULL-surface pair k into `child`; true when a frame was pushed.
  bool push_null_surface(const Frame& frame, int k, std::int32_t child);
  bool run_surface(Frame& frame);
  bool run_null_letter(Frame& frame);
  void record(std::size_t lexical_length, std::size_t gloss_length);
  // Appends an analysis unless an equal one (lexical form and gloss) was
  // found before for this word, and logs it for the remembered frames.
  void add_analysis(std::string_view lexical_form, std::string_view gloss);
  // The index of the result equal to the analysis, added when there is none.
  std::uint32_t find_or_add_result(std::string_view lexical_form, std::string_view gloss);
  static std::size_t hash_result(std::string_view lexical_form, std::string_view gloss);
  void insert_result_slot(std::uint32_t r);
  // Writes the lexical character at `position`; the buffer only grows.
  void write_lexical(std::size_t position, Letter lexical) {
    if (position >= lexical_.size()) lexical_.resize(2 * position + 16);
    lexical_[position] = lexical;
  }
  // The text of the lexical characters from 0 to `length` without their
  // NULL symbols, valid until the next call.
  std::string_view lexical_form(std::size_t length);
  // Appends the text of the lexical characters from 0 to `length`, their
  // NULL symbols too when `with_nulls`.
  void append_lexical_text(std::string& out, std::size_t length, bool with_nulls) const;
  // Writes that text, without the characters `skipped`, at `to`, which has
  // room for four bytes a character; returns the end of what it wrote.
  char* write_lexical_text(char* to, std::size_t length, Letter skipped) const;
  // ERROR 800 about the character of `word` at byte `at`, of `length` bytes.
  void report_outside_alphabet(std::string_view word, std::size_t at, std::size_t length,
                               std::FILE* log, std::FILE* err) const;

  // Owns what it is given; uses the shared machine and trees when given.
  Recognizer(const Language& language, std::unique_ptr<const RuleMachine> own_machine,
             std::unique_ptr<const SearchTrees> own_trees, const RuleMachine* shared_machine,
             const SearchTrees* shared_trees, const LookAhead* shared_look_ahead,
             const MoveLists* shared_moves);

  const Lexicon& lexicon_;
  std::unique_ptr<const RuleMachine> own_machine_;  // none when shared
  std::unique_ptr<const SearchTrees> own_trees_;
  const RuleMachine& machine_;
  const SymbolCodes& codes_;
  RuleStates states_;
  const SearchTrees& trees_;
  int pair_count_ = 0;
  // The lexicon's, which never change: counted once for the search's tests.
  std::int32_t section_count_ = 0;
  std::int32_t alternation_count_ = 0;
  // The NULL symbol's number, NO_LETTER (which no pair or letter has) when
  // it is not declared.
  static constexpr Letter NO_LETTER = 0xFFFF;
  Letter null_code_ = 0;
  int boundary_pair_ = -1;  // the BOUNDARY pair's index when it is feasible

  // The feasible pairs with surface symbol number c are
  // surface_pairs_[surface_start_[c] .. surface_start_[c + 1]), in pair order.
  std::vector<std::int16_t> surface_pairs_;
  std::vector<std::uint32_t> surface_start_;
  std::vector<std::int16_t> null_surface_pairs_;  // pairs whose surface side is NULL
  std::unique_ptr<const MoveLists> own_moves_;    // none when shared
  const MoveLists& moves_;
  bool plain_search_ = false;
  std::unique_ptr<const LookAhead> own_look_ahead_;  // none when shared
  const LookAhead* look_ahead_ = nullptr;
  bool look_ahead_wanted_ = false;
  bool look_ahead_on_ = false;  // for the word: wanted, and no trace
  std::uint32_t look_ahead_end_ = 0;
  // Filters that let a frame pass over a step at once: the letter bits
  // (bit_of) of the lexical sides of the NULL-surface pairs and of the pairs
  // for each surface character, whether a pair for that character has a
  // lexical NULL, and the NULL symbol's own bit.
  // The last two by surface symbol number, together so that one look-up
  // finds both.
  struct SurfaceFilter {
    std::uint64_t bits;
    bool lexical_null;
  };
  std::uint64_t null_surface_bits_ = 0;
  std::vector<SurfaceFilter> surface_filters_;
  std::uint64_t null_bit_ = 0;
  // Per call of recognize; kept between calls so that their room is reused.
  std::string_view word_;
  std::vector<Letter> word_room_;       // holds word_codes_
  std::span<const Letter> word_codes_;  // the word's characters as symbol numbers
  bool trace_ = false;
  std::FILE* log_ = nullptr;
  std::FILE* err_ = nullptr;
  RecognitionResults* results_ = nullptr;
  bool cycle_reported_ = false;
  bool wrote_ = false;
  std::vector<Frame> frames_;  // frames_[0 .. depth_) are the search's levels
  std::size_t depth_ = 0;
  std::vector<Letter> lexical_;  // the lexical characters, NULL symbols included
  std::string lexical_text_;     // scratch: their text, for the trace
  std::string gloss_;
  std::string message_word_;  // the word as a C string, for messages

  // Per word: the steps taken, the analyses found with their repeats.
  std::uint64_t steps_ = 0;
  std::uint64_t found_ = 0;
  std::uint64_t memory_after_ = MEMORY_AFTER_STEPS;
  std::uint64_t step_bound_ = MAX_SEARCH_STEPS;
  std::uint64_t watch_steps_ = 0;  // the step at which the memory or the bound acts
  bool memory_on_ = false;
  bool memory_full_ = false;
  bool stopped_ = false;
  // The analyses found, as a set once there are several: result_slots_
  // holds indices into the results (EMPTY_SLOT for none), result_hashes_
  // each result's hash.
  std::vector<std::uint32_t> result_slots_;
  std::vector<std::size_t> result_hashes_;
  std::string form_;  // the room of lexical_form(), which only grows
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

}  // namespace varno
