// The recognition engine.
//
// A word is recognized by walking the lexicon's letter trees while the
// two-level rules run in step over the pairs of lexical and surface
// characters. The search is depth-first and exhaustive, and at every
// position it tries, in this order:
//   1. the entries whose form ends here: through each member section of an
//      entry's continuation class, in member order, or, at the end of the
//      word, as an analysis when the entry's continuation is BOUNDARY and the
//      rules accept the closing boundary and stand in final states;
//   2. the feasible pairs x:NULL, in pair order, for every letter x of the
//      node: a lexical letter that leaves no trace in the word;
//   3. the feasible pairs for the next character of the word, in pair order;
//      a lexical NULL among them matches the character without a letter of
//      the tree, and is tried only when no continuation class taken here led
//      to an analysis or NULL is a letter of the node;
//   4. the NULL letter of the tree, which is skipped without a pair.
//
// The search runs on an explicit stack of frames, one per level, so that no
// word length can exhaust the call stack. Each frame keeps a cursor into the
// alternatives of its current step; pushing a child suspends the frame,
// popping the child resumes it where it stopped. Backtracking costs nothing
// beyond the pop: the lexical and gloss buffers are shared by all levels,
// each level writing only at or beyond its own length, and a frame's rule
// states are one id that its children never change. A child that could try
// nothing (no entry ends at its node, none of its letters fits the next
// step) is not pushed at all; without the trace, neither is a child or a
// section entry from which, by the LookAhead made at load, no path begins
// with the next character of the word.
//
// The rules run on the language's rule machine through this recognizer's
// own RuleStates: the state vectors met are interned, and the step from a
// vector on a pair is worked out once and remembered, so that a step of all
// the rules costs one load. A remembered "no column" still reports ERROR 801
// each time it is met. The trees are the language's SearchTrees.
//
// Cycle guard. Entries whose forms are made of NULL letters, or of letters
// paired with the NULL surface symbol, can lead back to a section already on
// the path without consuming any of the word. The search below a section
// root depends only on the section, the position in the word and the rule
// states (the buffers affect what is recorded, never what is tried), so a
// path that enters a section again at the same position with the same states
// would repeat itself without end. Exactly such an entry is cut, with
// WARNING 805 once per word; a return with different states, or after
// consuming input, is followed as usual. Every path is then finite, because
// each step inside a tree either descends or consumes input and only
// finitely many (section, position, states) entries exist.
//
// Memory. Finite is not small: null morphemes across sections, a section
// listed twice in a class, or letters that may pair with NULL or with a
// surface NULL reach one position by exponentially many paths. What the
// search below a frame finds (its analyses, as the text after the frame's
// own, and its messages, in order) depends on the frame's node, input and
// states, on whether it enters its section, and, through the cycle guard,
// on the sections entered above it at the same input (its context, kept as
// an interned sequence). Once a word's search has taken MEMORY_AFTER_STEPS
// steps, every frame pushed is remembered under those five when it is
// popped, and a frame met again is replayed instead of searched: its
// analyses are added through the same set that drops repeats, its messages
// are reported again, and whether it found any analysis feeds the lexical
// NULL's test as the search would have. Nothing is remembered under the
// trace. As a last guard a word stops after MAX_SEARCH_STEPS steps (frames
// pushed and findings replayed) with WARNING 806, keeping what it found.
#include "recognizer/recognizer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/popcount_clones.h"
#include "common/utf8.h"
#include "recognizer/recognition_trace.h"
#include "recognizer/recognizer_messages.h"

namespace varno {

namespace {

// A word's analyses are looked through one by one while there are fewer
// than LINEAR_RESULTS; then their set starts at MIN_RESULT_SLOTS and doubles
// when half full.
constexpr std::size_t LINEAR_RESULTS = 8;
constexpr std::size_t MIN_RESULT_SLOTS = 32;
constexpr std::uint32_t EMPTY_SLOT = UINT32_MAX;
// The memory of one word: its tables start this large; past these sizes it
// keeps nothing more (what it holds goes on serving).
constexpr std::size_t MIN_MEMO_SLOTS = 64;
constexpr std::size_t MAX_MEMORY_ITEMS = std::size_t{1} << 21;
// Context ids: none yet worked out for a frame, and no section entered at
// the frame's input.
constexpr std::int32_t NO_CONTEXT_YET = -2;
constexpr std::int32_t NO_CONTEXT = -1;
constexpr std::uint32_t NO_LENGTH_YET = UINT32_MAX;
// Marks the node of a memory key whose frame enters its section.
constexpr std::uint32_t ENTERS_BIT = 1u << 31;

void report_error(std::FILE* err, const MessageDef& def, auto... args) {
  report_message(err, MessageKind::Error, def, std::nullopt, nullptr, args...);
}

}  // namespace

SearchTrees make_search_trees(const Language& language) {
  return SearchTrees(language.lexicon, SymbolCodes(language.rules));
}

Recognizer::Recognizer(const Language& language)
    : Recognizer(language, std::make_unique<const RuleMachine>(language.rules),
                 std::make_unique<const SearchTrees>(make_search_trees(language)), nullptr, nullptr,
                 nullptr, nullptr) {}

Recognizer::Recognizer(const Language& language, const RuleMachine& machine,
                       const SearchTrees& trees)
    : Recognizer(language, nullptr, nullptr, &machine, &trees, nullptr, nullptr) {}

Recognizer::Recognizer(const Language& language, const RuleMachine& machine,
                       const SearchTrees& trees, const LookAhead& look_ahead)
    : Recognizer(language, nullptr, nullptr, &machine, &trees, &look_ahead, nullptr) {}

Recognizer::Recognizer(const Language& language, const RuleMachine& machine,
                       const SearchTrees& trees, const LookAhead& look_ahead,
                       const MoveLists& moves)
    : Recognizer(language, nullptr, nullptr, &machine, &trees, &look_ahead, &moves) {}

Recognizer::Recognizer(const Language& language, std::unique_ptr<const RuleMachine> own_machine,
                       std::unique_ptr<const SearchTrees> own_trees,
                       const RuleMachine* shared_machine, const SearchTrees* shared_trees,
                       const LookAhead* shared_look_ahead, const MoveLists* shared_moves)
    : lexicon_(language.lexicon),
      own_machine_(std::move(own_machine)),
      own_trees_(std::move(own_trees)),
      machine_(shared_machine != nullptr ? *shared_machine : *own_machine_),
      codes_(machine_.codes()),
      states_(machine_),
      trees_(shared_trees != nullptr ? *shared_trees : *own_trees_),
      null_surface_pairs_(null_surface_pairs(machine_, language.rules.null_symbol)),
      own_moves_(shared_moves != nullptr
                     ? nullptr
                     : std::make_unique<const MoveLists>(trees_, machine_, null_surface_pairs_)),
      moves_(shared_moves != nullptr ? *shared_moves : *own_moves_) {
  pair_count_ = machine_.pair_count();
  section_count_ = lexicon_.section_count();
  alternation_count_ = lexicon_.alternation_count();
  const Symbol null_symbol = language.rules.null_symbol;
  const int null_code = null_symbol != 0 ? codes_.code_of(null_symbol) : -1;
  const bool has_null = null_code >= 0;
  null_code_ = static_cast<Letter>(has_null ? null_code : NO_LETTER);
  boundary_pair_ = machine_.boundary_pair();

  // The pairs for each surface symbol, in pair order, as one flat list.
  const auto symbols = static_cast<std::size_t>(codes_.count()) + 1;
  surface_start_.assign(symbols + 1, 0);
  for (int k = 0; k < pair_count_; ++k) ++surface_start_[machine_.pair_surface_code(k) + 1u];
  for (std::size_t c = 0; c < symbols; ++c) surface_start_[c + 1] += surface_start_[c];
  surface_pairs_.assign(static_cast<std::size_t>(pair_count_), 0);
  std::vector<std::uint32_t> fill(surface_start_.begin(), surface_start_.end() - 1);
  for (int k = 0; k < pair_count_; ++k) {
    surface_pairs_[fill[machine_.pair_surface_code(k)]++] = static_cast<std::int16_t>(k);
  }
  for (const int k : null_surface_pairs_) {
    null_surface_bits_ |= trees_.bit_of(machine_.pair_lexical_code(k));
  }
  surface_filters_.assign(symbols, SurfaceFilter{0, false});
  for (int k = 0; k < pair_count_; ++k) {
    const Letter surface = machine_.pair_surface_code(k);
    if (has_null && machine_.pair_lexical_code(k) == null_code_) {
      surface_filters_[surface].lexical_null = true;
    } else {
      surface_filters_[surface].bits |= trees_.bit_of(machine_.pair_lexical_code(k));
    }
  }
  if (has_null) null_bit_ = trees_.bit_of(null_code_);
  plain_search_ = !moves_.available();
  if (shared_look_ahead == nullptr) {
    own_look_ahead_ = std::make_unique<const LookAhead>(lexicon_, trees_, machine_, null_symbol);
  }
  look_ahead_ = shared_look_ahead != nullptr ? shared_look_ahead : own_look_ahead_.get();
  look_ahead_wanted_ = look_ahead_->available();
  look_ahead_end_ = look_ahead_->end();
  frames_.reserve(64);
  memo_slots_.assign(MIN_MEMO_SLOTS, MemoSlot{});
  context_slots_.assign(MIN_MEMO_SLOTS, MemoSlot{});
  result_slots_.assign(MIN_RESULT_SLOTS, EMPTY_SLOT);
}

bool Recognizer::check_word_characters(std::string_view word, std::FILE* log,
                                       std::FILE* err) const {
  std::vector<Letter> codes;
  return read_word(word, log, err, codes) != NOT_A_WORD;
}

std::size_t Recognizer::read_word(std::string_view word, std::FILE* log, std::FILE* err,
                                  std::vector<Letter>& codes) const {
  // A word has at most as many characters as bytes.
  if (codes.size() < word.size()) codes.resize(word.size());
  Letter* out = codes.data();
  const std::size_t size = word.size();
  if (codes_.encoding() == Encoding::BYTES) {
    const std::int32_t* form_codes = codes_.form_codes_of_bytes();
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    for (std::size_t at = 0; at < size; ++at) {
      const std::int32_t code = form_codes[bytes[at]];
      if (code < 0) [[unlikely]] {
        report_outside_alphabet(word, at, 1, log, err);
        return NOT_A_WORD;
      }
      out[at] = static_cast<Letter>(code);
    }
    return size;
  }
  std::size_t count = 0;
  for (std::size_t at = 0; at < size;) {
    const DecodedChar c = decode_char(word, at);
    const int code = c.valid() ? codes_.form_code_of(c.code) : -1;
    if (code < 0) {
      report_outside_alphabet(word, at, c.length, log, err);
      return NOT_A_WORD;
    }
    out[count++] = static_cast<Letter>(code);
    at += c.length;
  }
  return count;
}

void Recognizer::report_outside_alphabet(std::string_view word, std::size_t at, std::size_t length,
                                         std::FILE* log, std::FILE* err) const {
  // The character as it stands in the word, an invalid sequence included.
  SymbolText shown{};
  word.copy(shown.text, std::min<std::size_t>(length, 4), at);
  const std::string text(word);
  report_error(err, recognizer_message(800), text.c_str(), shown);
  if (log) {
    write_message_text(log, recognizer_message(800), text.c_str(), shown);
    std::fputc('\n', log);
  }
}

void Recognizer::append_lexical_text(std::string& out, std::size_t length, bool with_nulls) const {
  // Room for the longest text is made first, so that each character costs
  // a copy of its bytes; what is left over is cut off after.
  const std::size_t start = out.size();
  out.resize(start + (codes_.encoding() == Encoding::BYTES ? length : 4 * length));
  const char* end =
      write_lexical_text(out.data() + start, length, with_nulls ? NO_LETTER : null_code_);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* Recognizer::write_lexical_text(char* to, std::size_t length, Letter skipped) const {
  const Letter* from = lexical_.data();
  const SymbolCodes::Text* texts = codes_.texts();
  if (codes_.encoding() == Encoding::BYTES) {
    for (std::size_t at = 0; at < length; ++at) {
      const Letter c = from[at];
      if (c != skipped) *to++ = texts[c].bytes[0];
    }
  } else {
    for (std::size_t at = 0; at < length; ++at) {
      const Letter c = from[at];
      if (c == skipped) continue;
      std::memcpy(to, texts[c].bytes, 4);
      to += texts[c].length;
    }
  }
  return to;
}

std::string_view Recognizer::lexical_form(std::size_t length) {
  const std::size_t room = codes_.encoding() == Encoding::BYTES ? length : 4 * length;
  if (form_.size() < room) form_.resize(2 * room);
  const char* end = write_lexical_text(form_.data(), length, null_code_);
  return std::string_view(form_.data(), static_cast<std::size_t>(end - form_.data()));
}

[[gnu::always_inline]] inline std::int32_t Recognizer::step_pair(std::int32_t states, int k) {
  const std::int32_t next = states_.step(states, k);
  if (next >= 0) return next;
  if (next != RuleStates::REJECTED) {
    notice(Notice{recognizer_message(801).number, -1 - next, machine_.pair_lexical(k),
                  machine_.pair_surface(k)});
  }
  return -1;
}

RecognitionResults Recognizer::recognize(std::string_view word, bool trace, std::FILE* log,
                                         std::FILE* err) {
  RecognitionResults results;
  recognize(word, trace, log, err, results);
  return results;
}

void Recognizer::recognize(std::string_view word, bool trace, std::FILE* log, std::FILE* err,
                           RecognitionResults& results) {
  results.clear();
  wrote_ = false;
  const std::int32_t initial = lexicon_.initial_section;
  if (initial < 0 || initial >= lexicon_.section_count()) {
    wrote_ = true;
    report_error(err, recognizer_message(804));
    return;
  }
  const std::size_t length = read_word(word, log, err, word_room_);
  if (length == NOT_A_WORD) {
    wrote_ = true;
    return;
  }
  word_codes_ = std::span<const Letter>(word_room_.data(), length);

  word_ = word;
  trace_ = trace;
  look_ahead_on_ = look_ahead_wanted_ && !trace;
  log_ = log;
  err_ = err;
  results_ = &results;
  cycle_reported_ = false;
  steps_ = 0;
  found_ = 0;
  stopped_ = false;
  memory_on_ = false;
  memory_full_ = false;
  watch_steps_ = trace ? step_bound_ + 1 : std::min(memory_after_, step_bound_ + 1);
  // A set that grew for one word is cut back (keeping its room), so that
  // every word does not pay for emptying it.
  if (!result_hashes_.empty()) {
    result_slots_.assign(MIN_RESULT_SLOTS, EMPTY_SLOT);
    result_hashes_.clear();
  }

  states_.trim();
  std::int32_t states = states_.start();
  if (boundary_pair_ >= 0) {
    states = step_pair(states, boundary_pair_);
    if (states < 0) return;
  }
  const LexiconSection& section = lexicon_.sections[static_cast<std::size_t>(initial)];
  if (trace_) trace_event_both(log_, err_, TraceEvent::Entering, section.name);
  wrote_ = wrote_ || trace_;
  if (section.tree.empty()) {
    wrote_ = true;
    report_error(err_, recognizer_message(803), section.name.c_str());
    return;
  }
  gloss_.clear();
  depth_ = 0;
  push_frame(initial, trees_.root(initial), states, 0, 0, 0, false);
  search();
  if (memory_on_) clear_memory();
  results_ = nullptr;
}

// The child look-ups of the loop count bits.
VARNO_POPCOUNT_CLONES void Recognizer::search() {
  while (depth_ > 0) {
    // A frame resumes the step it was in and falls through the steps after.
    Frame& frame = frames_[depth_ - 1];
    switch (frame.phase) {
      case ENTRIES:
        if (run_entries(frame)) continue;
        [[fallthrough]];
      case NULL_SURFACE:
        if (run_null_surface(frame)) continue;
        [[fallthrough]];
      case SURFACE:
        if (run_surface(frame)) continue;
        [[fallthrough]];
      case NULL_LETTER:
        if (run_null_letter(frame)) continue;
        [[fallthrough]];
      case DONE:
        pop_frame();
    }
  }
}

// The steps of the search (push_frame, place_frame, enter_section,
// leads_nowhere, pop_frame and the run_ functions) are inlined into its
// loop: the calls cost more than the steps themselves.
[[gnu::always_inline]] inline bool Recognizer::push_frame(std::int32_t section, std::int32_t node,
                                                          std::int32_t states, std::size_t input,
                                                          std::size_t lexical_length,
                                                          std::size_t gloss_length,
                                                          bool by_alternation) {
  if (++steps_ >= watch_steps_) [[unlikely]] {
    return push_watched(section, node, states, input, lexical_length, gloss_length, by_alternation);
  }
  place_frame(section, node, states, input, lexical_length, gloss_length, by_alternation);
  return true;
}

bool Recognizer::push_watched(std::int32_t section, std::int32_t node, std::int32_t states,
                              std::size_t input, std::size_t lexical_length,
                              std::size_t gloss_length, bool by_alternation) {
  if (steps_ > step_bound_) {
    stop_search();
    return true;  // the caller yields to the loop, which finds the stack empty
  }
  // The memory is on from here to the end of the word: every push comes
  // this way.
  memory_on_ = true;
  watch_steps_ = 0;
  return push_remembered(section, node, states, input, lexical_length, gloss_length,
                         by_alternation);
}

[[gnu::always_inline]] inline void Recognizer::place_frame(std::int32_t section, std::int32_t node,
                                                           std::int32_t states, std::size_t input,
                                                           std::size_t lexical_length,
                                                           std::size_t gloss_length,
                                                           bool by_alternation) {
  const auto index = static_cast<std::int32_t>(depth_);
  const std::int32_t outer = depth_ > 0 ? frames_[depth_ - 1].entered_at : -1;
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& frame = frames_[depth_++];
  const SearchTrees::Node& facts = trees_.node(node);
  frame.letter_mask = facts.letter_bits;
  frame.input = input;
  frame.lexical_length = lexical_length;
  frame.gloss_length = gloss_length;
  frame.states = states;
  frame.section = section;
  frame.node = node;
  frame.found_before = found_;
  const bool enters = by_alternation || index == 0;
  frame.entered_at = enters ? index : outer;
  frame.outer_entry = enters ? outer : -1;
  if (enters) {
    frame.entries_here = cycle_bit(section, states);
    if (outer >= 0 && frames_[static_cast<std::size_t>(outer)].input == input) {
      frame.entries_here |= frames_[static_cast<std::size_t>(outer)].entries_here;
    }
  }
  frame.entry = facts.entry;
  frame.cursor = 0;
  frame.phase = ENTRIES;
  frame.continued = false;
  frame.by_alternation = by_alternation;
  frame.remembered = false;
  frame.context = NO_CONTEXT_YET;  // these two are worked out when the memory needs them
  frame.kept_length = NO_LENGTH_YET;
}

[[gnu::always_inline]] inline bool Recognizer::leads_nowhere(std::int32_t node,
                                                             std::size_t input) const {
  const SearchTrees::Node& facts = trees_.node(node);
  if (facts.entry != NO_ITEM) return false;
  std::uint64_t wanted = null_surface_bits_ | null_bit_;
  if (input < word_codes_.size()) {
    const Letter surface = word_codes_[input];
    const SurfaceFilter& filter = surface_filters_[surface];
    if (filter.lexical_null) return false;
    wanted |= filter.bits;
  }
  return (facts.letter_bits & wanted) == 0;
}

[[gnu::always_inline]] inline void Recognizer::pop_frame() {
  const Frame& done = frames_[--depth_];
  if (done.remembered) remember(done);
  if (trace_ && done.by_alternation) {
    trace_event_both(log_, err_, TraceEvent::BackingUp,
                     lexicon_.sections[static_cast<std::size_t>(done.section)].name,
                     lexicon_.sections[static_cast<std::size_t>(frames_[depth_ - 1].section)].name);
  }
}

bool Recognizer::is_cycle(std::int32_t section, std::size_t input) const {
  const std::int32_t now = frames_[depth_ - 1].states;
  // The filter of the entries at this input rules out most entries at once.
  const std::int32_t nearest = frames_[depth_ - 1].entered_at;
  if (nearest < 0) return false;
  const Frame& first = frames_[static_cast<std::size_t>(nearest)];
  if (first.input != input || (first.entries_here & cycle_bit(section, now)) == 0) return false;
  for (std::int32_t at = nearest; at >= 0; at = frames_[static_cast<std::size_t>(at)].outer_entry) {
    const Frame& entered = frames_[static_cast<std::size_t>(at)];
    if (entered.input != input) break;  // the word was consumed since
    if (entered.section == section && entered.states == now) return true;
  }
  return false;
}

[[gnu::always_inline]] inline bool Recognizer::enter_section(std::int32_t section,
                                                             std::size_t gloss_length) {
  if (section < 0 || section >= section_count_) {
    notice(Notice{recognizer_message(802).number, 0, 0, 0});
    return false;
  }
  const Frame& from = frames_[depth_ - 1];
  if (trace_) {
    trace_event_both(log_, err_, TraceEvent::Entering,
                     lexicon_.sections[static_cast<std::size_t>(section)].name);
  }
  // A section without entries has no root.
  const std::int32_t root = trees_.root(section);
  bool pushed = false;
  // With the look-ahead on, run_entries passed over the members it skips,
  // which leaves only those that may be entered twice to be looked at here.
  const bool may_cycle = !look_ahead_on_ || look_ahead_->may_cycle(section);
  if (root == NO_NODE) {
    notice(Notice{recognizer_message(803).number, section, 0, 0});
  } else if (may_cycle && is_cycle(section, from.input)) {
    notice(Notice{recognizer_message(805).number, section, 0, 0});
  } else if (!look_ahead_on_ || !may_cycle || !is_dead_end(root, from.input)) {
    pushed =
        push_frame(section, root, from.states, from.input, from.lexical_length, gloss_length, true);
  }
  if (!pushed && trace_) {
    trace_event_both(log_, err_, TraceEvent::BackingUp,
                     lexicon_.sections[static_cast<std::size_t>(section)].name,
                     lexicon_.sections[static_cast<std::size_t>(from.section)].name);
  }
  return pushed;
}

void Recognizer::record(std::size_t lexical_length, std::size_t gloss_length) {
  ++found_;
  const std::string_view gloss(gloss_.data(), gloss_length);
  if (trace_) {
    lexical_text_.clear();
    append_lexical_text(lexical_text_, lexical_length, true);
    trace_result(log_, err_, lexical_text_, gloss);
  }
  add_analysis(lexical_form(lexical_length), gloss);
}

void Recognizer::add_analysis(std::string_view lexical_form, std::string_view gloss) {
  const std::uint32_t r = find_or_add_result(lexical_form, gloss);
  if (memory_on_ && !memory_full_) found_log_.push_back(r);
}

std::uint32_t Recognizer::find_or_add_result(std::string_view lexical_form,
                                             std::string_view gloss) {
  RecognitionResults& results = *results_;
  const auto count = static_cast<std::uint32_t>(results.size());
  const auto equals = [&](std::uint32_t r) {
    return results[r].lexical_form == lexical_form && results[r].gloss == gloss;
  };
  // Most words have a few analyses, which are compared one by one: hashing
  // them would cost more. Past that the set of their hashes finds a repeat.
  std::size_t hash = 0;
  std::size_t at = 0;
  if (count < LINEAR_RESULTS) {
    for (std::uint32_t r = 0; r < count; ++r) {
      if (equals(r)) return r;
    }
  } else {
    for (std::uint32_t r = static_cast<std::uint32_t>(result_hashes_.size()); r < count; ++r) {
      result_hashes_.push_back(hash_result(results[r].lexical_form, results[r].gloss));
      insert_result_slot(r);
    }
    hash = hash_result(lexical_form, gloss);
    const std::size_t mask = result_slots_.size() - 1;
    for (at = hash & mask; result_slots_[at] != EMPTY_SLOT; at = (at + 1) & mask) {
      const std::uint32_t r = result_slots_[at];
      if (result_hashes_[r] == hash && equals(r)) return r;
    }
  }
  RecognitionResult& added = results.emplace_back();
  added.lexical_form.assign(lexical_form);
  added.gloss.assign(gloss);
  if (count >= LINEAR_RESULTS) {
    result_hashes_.push_back(hash);
    result_slots_[at] = count;
    if (2 * results.size() > result_slots_.size()) {
      result_slots_.assign(2 * result_slots_.size(), EMPTY_SLOT);
      for (std::uint32_t r = 0; r < results.size(); ++r) insert_result_slot(r);
    }
  }
  return count;
}

std::size_t Recognizer::hash_result(std::string_view lexical_form, std::string_view gloss) {
  return std::hash<std::string_view>{}(lexical_form)*31 + std::hash<std::string_view>{}(gloss);
}

void Recognizer::insert_result_slot(std::uint32_t r) {
  const std::size_t mask = result_slots_.size() - 1;
  std::size_t slot = result_hashes_[r] & mask;
  while (result_slots_[slot] != EMPTY_SLOT) slot = (slot + 1) & mask;
  result_slots_[slot] = r;
}

void Recognizer::notice(const Notice& n) {
  switch (n.number) {
    case recognizer_message(801).number:
      report_error(err_, recognizer_message(801), n.value, machine_.message_text(n.lexical),
                   machine_.message_text(n.surface));
      break;
    case recognizer_message(802).number:
      report_error(err_, recognizer_message(802));
      break;
    case recognizer_message(803).number:
      report_error(err_, recognizer_message(803),
                   lexicon_.sections[static_cast<std::size_t>(n.value)].name.c_str());
      break;
    default:  // the cycle guard's warning, once per word
      if (cycle_reported_) return;
      cycle_reported_ = true;
      message_word_.assign(word_);
      report_message(err_, MessageKind::Warning, recognizer_message(805), std::nullopt, nullptr,
                     message_word_.c_str(),
                     lexicon_.sections[static_cast<std::size_t>(n.value)].name.c_str());
      break;
  }
  wrote_ = true;
  if (memory_on_ && !memory_full_) {
    found_log_.push_back(~static_cast<std::int64_t>(notices_.size()));
    notices_.push_back(n);
  }
}

void Recognizer::stop_search() {
  stopped_ = true;
  depth_ = 0;
  memory_full_ = true;  // the frames left unfinished make no memory
  wrote_ = true;
  message_word_.assign(word_);
  const int bound = static_cast<int>(step_bound_);
  report_message(err_, MessageKind::Warning, recognizer_message(806), std::nullopt, nullptr,
                 message_word_.c_str(), bound);
  if (log_) {
    write_message_text(log_, recognizer_message(806), message_word_.c_str(), bound);
    std::fputc('\n', log_);
  }
}

bool Recognizer::push_remembered(std::int32_t section, std::int32_t node, std::int32_t states,
                                 std::size_t input, std::size_t lexical_length,
                                 std::size_t gloss_length, bool by_alternation) {
  // What the search below finds depends on the position, the states and,
  // through the cycle guard, on the sections entered above at this input
  // and on whether the frame enters its section (a section's root is also
  // reached by a lexical NULL, which enters nothing).
  const std::int32_t outer =
      depth_ > 0 && frames_[depth_ - 1].input == input ? context_of(depth_ - 1) : NO_CONTEXT;
  const bool enters = by_alternation || depth_ == 0;
  const std::uint32_t key[4] = {static_cast<std::uint32_t>(node) | (enters ? ENTERS_BIT : 0u),
                                static_cast<std::uint32_t>(input),
                                static_cast<std::uint32_t>(states),
                                static_cast<std::uint32_t>(outer)};
  const MemoSlot& slot = find_slot(memo_slots_, key);
  if (slot.stamp == stamp_) {
    replay(entries_[slot.value], lexical_length, gloss_length);
    return stopped_;  // a replay that met the bound leaves the stack empty
  }
  place_frame(section, node, states, input, lexical_length, gloss_length, by_alternation);
  Frame& frame = frames_[depth_ - 1];
  frame.remembered = !memory_full_;
  frame.log_start = static_cast<std::uint32_t>(found_log_.size());
  frame.memo_outer = outer;
  return true;
}

void Recognizer::remember(const Frame& done) {
  if (memory_full_) return;
  const RecognitionResults& results = *results_;
  if (seen_stamp_.size() < results.size()) seen_stamp_.resize(results.size(), 0);
  ++build_stamp_;
  // The lexical text before the frame, without its NULL symbols, starts
  // every lexical form found below it.
  const std::uint32_t kept = kept_length_of(depth_);
  MemoEntry entry{static_cast<std::uint32_t>(items_.size()), 0, found_ != done.found_before};
  for (std::size_t at = done.log_start; at < found_log_.size(); ++at) {
    const std::int64_t logged = found_log_[at];
    if (logged < 0) {
      items_.push_back(MemoItem{static_cast<std::int32_t>(~logged), 0, 0, 0});
      continue;
    }
    // Analyses below one frame share its text before them, so equal
    // results are equal after it: one copy is enough.
    const auto r = static_cast<std::size_t>(logged);
    if (seen_stamp_[r] == build_stamp_) continue;
    seen_stamp_[r] = build_stamp_;
    items_.push_back(MemoItem{-1, static_cast<std::uint32_t>(r), kept,
                              static_cast<std::uint32_t>(done.gloss_length)});
  }
  entry.count = static_cast<std::uint32_t>(items_.size()) - entry.first;
  const bool enters = done.by_alternation || depth_ == 0;
  const std::uint32_t key[4] = {static_cast<std::uint32_t>(done.node) | (enters ? ENTERS_BIT : 0u),
                                static_cast<std::uint32_t>(done.input),
                                static_cast<std::uint32_t>(done.states),
                                static_cast<std::uint32_t>(done.memo_outer)};
  look_up(memo_slots_, memo_used_, key, static_cast<std::uint32_t>(entries_.size()));
  entries_.push_back(entry);
  if (depth_ == 0 || !frames_[depth_ - 1].remembered) found_log_.clear();
  if (items_.size() + found_log_.size() + notices_.size() + entries_.size() > MAX_MEMORY_ITEMS) {
    memory_full_ = true;  // what is kept goes on serving; nothing more is kept
    found_log_.clear();
  }
}

void Recognizer::replay(const MemoEntry& entry, std::size_t lexical_length,
                        std::size_t gloss_length) {
  if (entry.found) ++found_;
  for (std::uint32_t i = entry.first; i < entry.first + entry.count; ++i) {
    // Each finding replayed is a step, so that a word with exponentially
    // many analyses still meets the bound.
    if (++steps_ > step_bound_) {
      stop_search();
      return;
    }
    const MemoItem item = items_[i];
    if (item.notice >= 0) {
      const Notice n = notices_[static_cast<std::size_t>(item.notice)];
      notice(n);
      continue;
    }
    replay_form_.clear();
    append_lexical_text(replay_form_, lexical_length, false);
    const RecognitionResult& result = (*results_)[item.result];
    replay_form_.append(result.lexical_form, item.kept);
    replay_gloss_.assign(gloss_.data(), gloss_length);
    replay_gloss_.append(result.gloss, item.gloss_from);
    add_analysis(replay_form_, replay_gloss_);
  }
}

Recognizer::MemoSlot& Recognizer::find_slot(std::vector<MemoSlot>& table,
                                            const std::uint32_t (&key)[4]) const {
  std::uint64_t hash = 0x9e3779b97f4a7c15u;
  for (const std::uint32_t part : key) hash = (hash ^ part) * 0xff51afd7ed558ccdu;
  hash ^= hash >> 32;
  const std::size_t mask = table.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    MemoSlot& slot = table[at];
    if (slot.stamp != stamp_ || std::equal(key, key + 4, slot.key)) return slot;
  }
}

std::uint32_t Recognizer::look_up(std::vector<MemoSlot>& table, std::size_t& used,
                                  const std::uint32_t (&key)[4], std::uint32_t value_if_new) {
  MemoSlot& slot = find_slot(table, key);
  if (slot.stamp == stamp_) return slot.value;
  std::copy(key, key + 4, slot.key);
  slot.stamp = stamp_;
  slot.value = value_if_new;
  if (2 * ++used > table.size()) {
    std::vector<MemoSlot> old;
    old.swap(table);
    table.assign(2 * old.size(), MemoSlot{});
    for (const MemoSlot& kept : old) {
      if (kept.stamp == stamp_) find_slot(table, kept.key) = kept;
    }
  }
  return value_if_new;
}

void Recognizer::clear_memory() {
  found_log_.clear();
  notices_.clear();
  items_.clear();
  entries_.clear();
  seen_stamp_.clear();
  build_stamp_ = 0;
  memo_used_ = 0;
  context_used_ = 0;
  context_count_ = 0;
  if (++stamp_ == 0) {
    // The stamps wrapped: empty the tables for real once.
    for (MemoSlot& slot : memo_slots_) slot.stamp = 0;
    for (MemoSlot& slot : context_slots_) slot.stamp = 0;
    stamp_ = 1;
  }
  // One word that needed much memory does not keep it for the rest.
  if (memo_slots_.size() > MIN_MEMO_SLOTS * 1024) memo_slots_.assign(MIN_MEMO_SLOTS, MemoSlot{});
  if (items_.capacity() > MAX_MEMORY_ITEMS / 16) {
    std::vector<MemoItem>().swap(items_);
    std::vector<std::int64_t>().swap(found_log_);
    std::vector<Notice>().swap(notices_);
  }
}

std::uint32_t Recognizer::kept_length_of(std::size_t depth) {
  std::size_t low = depth;
  while (frames_[low].kept_length == NO_LENGTH_YET && low > 0) --low;
  if (frames_[low].kept_length == NO_LENGTH_YET) frames_[low].kept_length = 0;  // the first frame
  for (std::size_t d = low + 1; d <= depth; ++d) {
    const Frame& parent = frames_[d - 1];
    Frame& frame = frames_[d];
    // A child writes at most one lexical character, at its parent's length.
    const bool wrote = frame.lexical_length > parent.lexical_length &&
                       lexical_[parent.lexical_length] != null_code_;
    frame.kept_length =
        parent.kept_length + (wrote ? codes_.text(lexical_[parent.lexical_length]).length : 0u);
  }
  return frames_[depth].kept_length;
}

std::int32_t Recognizer::context_of(std::size_t depth) {
  // The context of a frame is that of its parent at the same input, with
  // the frame's own section entry added.
  std::size_t low = depth;
  while (frames_[low].context == NO_CONTEXT_YET && low > 0 &&
         frames_[low - 1].input == frames_[low].input) {
    --low;
  }
  for (std::size_t d = low; d <= depth; ++d) {
    Frame& frame = frames_[d];
    if (frame.context != NO_CONTEXT_YET) continue;
    const std::int32_t outer =
        d > 0 && frames_[d - 1].input == frame.input ? frames_[d - 1].context : NO_CONTEXT;
    frame.context = outer;
    if (frame.by_alternation || d == 0) {
      const std::uint32_t key[4] = {static_cast<std::uint32_t>(outer),
                                    static_cast<std::uint32_t>(frame.section),
                                    static_cast<std::uint32_t>(frame.states), 0};
      frame.context = static_cast<std::int32_t>(
          look_up(context_slots_, context_used_, key, static_cast<std::uint32_t>(context_count_)));
      if (frame.context == context_count_) ++context_count_;
    }
  }
  return frames_[depth].context;
}

[[gnu::always_inline]] inline bool Recognizer::run_entries(Frame& frame) {
  const std::int32_t alternations = alternation_count_;
  while (frame.entry != NO_ENTRY) {
    const LexiconEntry& entry = lexicon_.entries[static_cast<std::size_t>(frame.entry)];
    if (entry.continuation >= 0 && entry.continuation < alternations) {
      const std::vector<std::int32_t>& members =
          lexicon_.alternations[static_cast<std::size_t>(entry.continuation)].member_sections;
      if (look_ahead_on_) {
        // The members that would find nothing and say nothing are passed
        // over before the gloss is built for them.
        const std::uint32_t next = next_character(frame.input);
        const std::uint32_t after = next_character(frame.input + 1);
        while (frame.cursor < members.size() &&
               look_ahead_->skips_section(members[frame.cursor], next, after)) {
          ++frame.cursor;
        }
      }
      if (frame.cursor < members.size()) {
        const std::int32_t member = members[frame.cursor++];
        frame.continued = true;
        gloss_.resize(frame.gloss_length);
        gloss_ += entry.gloss;
        if (enter_section(member, gloss_.size())) return true;
        continue;
      }
    } else if (frame.input == word_codes_.size()) {
      const std::int32_t closed =
          boundary_pair_ >= 0 ? step_pair(frame.states, boundary_pair_) : frame.states;
      if (closed >= 0 && states_.is_final(closed)) {
        gloss_.resize(frame.gloss_length);
        gloss_ += entry.gloss;
        record(frame.lexical_length, gloss_.size());
      }
    }
    frame.entry = entry.next_same_form;
    frame.cursor = 0;
  }
  frame.phase = NULL_SURFACE;
  frame.cursor = 0;
  return false;
}

[[gnu::always_inline]] inline bool Recognizer::run_null_surface(Frame& frame) {
  if (plain_search_) {
    const std::size_t count =
        (frame.letter_mask & null_surface_bits_) != 0 ? null_surface_pairs_.size() : 0;
    while (frame.cursor < count) {
      const int k = null_surface_pairs_[frame.cursor++];
      const std::int32_t child = child_of(frame, machine_.pair_lexical_code(k));
      if (child != NO_NODE && push_null_surface(frame, k, child)) return true;
    }
  } else {
    // The filter spares most nodes the look-up of their list.
    const std::span<const MoveLists::Move> moves = (frame.letter_mask & null_surface_bits_) != 0
                                                       ? moves_.null_surface(frame.node)
                                                       : std::span<const MoveLists::Move>();
    while (frame.cursor < moves.size()) {
      const MoveLists::Move& move = moves[frame.cursor++];
      if (push_null_surface(frame, move.pair, move.child)) return true;
    }
  }
  if (found_ == frame.found_before) frame.continued = false;
  frame.phase = SURFACE;
  frame.cursor = 0;
  return false;
}

[[gnu::always_inline]] inline bool Recognizer::push_null_surface(const Frame& frame, int k,
                                                                 std::int32_t child) {
  const std::int32_t states = step_pair(frame.states, k);
  if (states < 0 || is_dead_end(child, frame.input)) return false;
  write_lexical(frame.lexical_length, machine_.pair_lexical_code(k));
  return push_frame(frame.section, child, states, frame.input, frame.lexical_length + 1,
                    frame.gloss_length, false);
}

[[gnu::always_inline]] inline bool Recognizer::run_surface(Frame& frame) {
  const bool more = frame.input < word_codes_.size();
  const Letter surface = more ? word_codes_[frame.input] : Letter{0};
  if (more && ((frame.letter_mask & surface_filters_[surface].bits) != 0 ||
               surface_filters_[surface].lexical_null)) {
    const std::uint32_t first = surface_start_[surface];
    const std::uint32_t count = surface_start_[surface + 1u] - first;
    while (frame.cursor < count) {
      const int k = surface_pairs_[first + frame.cursor++];
      const Letter lexical = machine_.pair_lexical_code(k);
      std::int32_t next = NO_NODE;
      if (lexical == null_code_) {
        // A lexical NULL consumes no letter of the tree.
        if (frame.continued && child_of(frame, lexical) == NO_NODE) continue;
        next = frame.node;
      } else {
        next = child_of(frame, lexical);
        if (next == NO_NODE) continue;
      }
      const std::int32_t states = step_pair(frame.states, k);
      if (states < 0 || is_dead_end(next, frame.input + 1)) continue;
      write_lexical(frame.lexical_length, lexical);
      if (push_frame(frame.section, next, states, frame.input + 1, frame.lexical_length + 1,
                     frame.gloss_length, false)) {
        return true;
      }
    }
  }
  frame.phase = NULL_LETTER;
  return false;
}

[[gnu::always_inline]] inline bool Recognizer::run_null_letter(Frame& frame) {
  frame.phase = DONE;
  if ((frame.letter_mask & null_bit_) == 0) return false;
  const std::int32_t child = child_of(frame, null_code_);
  if (child == NO_NODE || is_dead_end(child, frame.input)) {
    return false;
  }
  // The frame has nothing left to try after this child, and the child has
  // its section, input, lengths and states: it takes the frame's place,
  // keeping the frame's section entry for the cycle guard and the trace.
  // Chains of null morphemes come this way at every link.
  if (++steps_ >= watch_steps_) [[unlikely]] {
    return push_watched(frame.section, child, frame.states, frame.input, frame.lexical_length,
                        frame.gloss_length, false);
  }
  const SearchTrees::Node& facts = trees_.node(child);
  frame.node = child;
  frame.letter_mask = facts.letter_bits;
  frame.entry = facts.entry;
  frame.found_before = found_;
  frame.cursor = 0;
  frame.phase = ENTRIES;
  frame.continued = false;
  return true;
}

}  // namespace varno
