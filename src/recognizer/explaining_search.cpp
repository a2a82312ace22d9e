// The explaining search follows the recognizer's steps in the recognizer's
// order, one recursive call per level:
//   1. the entries ending at the node: through each member section of a
//      continuation class, or, at the end of the word, as an analysis when
//      the boundary pair and the final states allow it;
//   2. the pairs x:NULL for the node's letters;
//   3. the pairs for the next character of the word (a lexical NULL only
//      where no continuation class taken here led to an analysis, unless
//      NULL is a letter of the node);
//   4. the NULL letter of the node, skipped without a pair.
// A section entered again at the same place in the word with the same rule
// states is not followed, as in the recognizer. Every pair tried is kept on
// a path stack, and every place where a path ends without an analysis is
// noted with what stopped it; only the stops of the paths that got furthest
// into the word are kept.
#include "recognizer/explaining_search.h"

#include <sys/resource.h>

#include <algorithm>

namespace varno {

namespace {

// Deeper than this the search is cut: a path as long as this is no longer
// something a reader follows, and the call stack must not run out. A level
// takes under 1 KB (under 4 KB with AddressSanitizer); a stack limit below
// MAX_DEPTH * STACK_PER_LEVEL lowers the cut.
constexpr std::size_t MAX_DEPTH = 1000;
constexpr std::size_t STACK_PER_LEVEL = 8192;

// The usual 8 MB stack allows 1024 levels and is held to 1000; 4 MB gives 512. The lower bound of
// 16 applies however small the limit is.
std::size_t depth_for_stack() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return MAX_DEPTH;
  return std::clamp<std::size_t>(limit.rlim_cur / STACK_PER_LEVEL, 16, MAX_DEPTH);
}

std::string quoted_letters(std::string_view s) { return "[" + std::string(s) + "]"; }

std::string stopped_line(std::uint64_t steps) {
  return "# the search was stopped after " + std::to_string(steps) +
         " steps: what follows is what it had seen";
}

}  // namespace

// Keeps references to the rules, the lexicon and the machine, and fixes the depth limit once from
// the stack limit in force now. If /dev/null cannot be opened, quiet_ is null and the stepping
// calls fall back to stderr.
ExplainingSearch::ExplainingSearch(const Language& language, const RuleMachine& machine,
                                   std::uint64_t max_steps)
    : rules_(language.rules),
      lexicon_(language.lexicon),
      machine_(machine),
      quiet_(std::fopen("/dev/null", "w")),
      max_depth_(depth_for_stack()),
      max_steps_(max_steps) {}

// Rules are numbered from 1 and stored from 0, so rule 3 is rules[2]. Zero means that no rule
// objected and must not be passed here.
std::string ExplainingSearch::rule_text(int rule) const {
  return "rule " + std::to_string(rule) + " (" +
         rules_.rules[static_cast<std::size_t>(rule - 1)].name + ")";
}

// `input` counts the letters already consumed, so the letter being tried is number input + 1. With
// `consumes` set, input must be below the word's length, as the letter itself is read.
std::string ExplainingSearch::place(std::size_t input, bool consumes) const {
  if (consumes) return "at letter " + std::to_string(input + 1) + " (" + text(word_[input]) + ")";
  if (input < word_.size()) return "before letter " + std::to_string(input + 1);
  return "at the end of the word";
}

// Turns a stop into text while the search still stands at that place. Each case reads only the
// fields its kind has set; entry_ends, for one, needs both the entry and the rule.
std::string ExplainingSearch::reason(std::size_t input, const Stop& why) const {
  const std::string boundary = text(rules_.boundary_symbol);
  const std::string state = " in state " + std::to_string(why.state);
  const auto entry_ends = [&] {
    return "entry " + quoted_letters(lexicon_.entries[static_cast<std::size_t>(why.entry)].form) +
           " ends here, but " + rule_text(why.rule);
  };
  switch (why.kind) {
    case Stop::PAIR_REJECTED: {
      // A surface NULL takes no letter of the word, so the place is before the next letter rather
      // than at one. A null_symbol of 0 means that the rules have no NULL, and then every pair
      // consumes.
      const bool consumes = why.surface != rules_.null_symbol || rules_.null_symbol == 0;
      return rule_text(why.rule) + " rejects " + text(why.lexical) + ":" + text(why.surface) +
             state + " " + place(input, consumes);
    }
    case Stop::BOUNDARY_REJECTED:
      return entry_ends() + " rejects the word boundary " + boundary + ":" + boundary + state;
    case Stop::START_REJECTED:
      return rule_text(why.rule) + " rejects the word boundary " + boundary + ":" + boundary +
             state + " at the start of the word";
    case Stop::NOT_FINAL:
      return entry_ends() + " is left in the non-final state " + std::to_string(why.state);
    case Stop::NO_ENTRY_FOR_LETTER:
      return "no entry of the section continues with " + text(word_[input]) + " " +
             place(input, true);
    case Stop::WORD_ENDS:
      return "the word ends here, where no entry of the section ends";
    case Stop::NO_SECTION:
      return "alternation " +
             lexicon_.alternations[static_cast<std::size_t>(why.alternation)].name +
             " names section " + lexicon_.sections[static_cast<std::size_t>(why.section)].name +
             ", which does not exist (it has no entries)";
    case Stop::CYCLE:
      return "section " + lexicon_.sections[static_cast<std::size_t>(why.section)].name +
             " is entered again with nothing consumed: not followed";
    case Stop::TOO_DEEP:
      return "the search was cut at " + std::to_string(max_depth_) + " levels";
  }
  return {};
}

// Keeps the stops of the furthest paths only. For stops after 2, 4, 3 and 4 letters, the first is
// dropped when the second arrives, the third is ignored and the fourth is added. The line is built
// at once, because lexical_ changes as soon as the search backs up.
void ExplainingSearch::stop(std::size_t input, std::int32_t section, const Stop& why) {
  if (any_stop_ && input < furthest_) return;
  if (!any_stop_ || input > furthest_) {
    furthest_ = input;
    stop_lines_.clear();
    stop_seen_.clear();
    any_stop_ = true;
  }
  // Before INITIAL is entered there is no section and nothing matched.
  std::string line = "# ";
  if (section >= 0) {
    line += lexicon_.sections[static_cast<std::size_t>(section)].name;
    line += " " + quoted_letters(rules_.text_of(lexical_)) + ": ";
  }
  line += reason(input, why);
  // Different paths can end in the same words; the set drops the repeats while the vector keeps
  // the order in which they were found.
  if (stop_seen_.insert(line).second) stop_lines_.push_back(std::move(line));
}

bool ExplainingSearch::step(Symbol lexical, Symbol surface, std::size_t input, std::int32_t section,
                            const std::vector<std::int16_t>& states,
                            std::vector<std::int16_t>& next) {
  // The rules are stepped in place, so they work on a copy: the caller needs `states` unchanged
  // for its next pair, and the stop below names the state the rule was in before the pair.
  next = states;
  const int rule = machine_.step_rules(lexical, surface, next, quiet_ ? quiet_.get() : stderr);
  if (rule == 0) return true;
  stop(input, section,
       {.kind = Stop::PAIR_REJECTED,
        .rule = rule,
        .state = states[static_cast<std::size_t>(rule - 1)],
        .lexical = lexical,
        .surface = surface});
  return false;
}

bool ExplainingSearch::is_cycle(std::int32_t section, std::size_t input,
                                const std::vector<std::int16_t>& states) const {
  // Input never falls from the bottom of the stack to its top, so the scan from the top can end at
  // the first section entered at another place. The rule states must match too, since a section
  // entered in other states may lead to other results.
  for (auto at = entered_.rbegin(); at != entered_.rend() && at->input == input; ++at) {
    if (at->section == section && at->states == states) return true;
  }
  return false;
}

// Adds the analysis that the current path stacks describe. search() pushes a morpheme only when it
// goes on into another section, so the last one is pushed here and popped again at the end.
void ExplainingSearch::record(std::int32_t section, std::int32_t entry) {
  morphemes_.push_back({section, entry});
  const std::size_t before = results_.size();
  add_result(rules_.text_of(lexical_), gloss_, results_,
             rules_.null_symbol != 0 ? text(rules_.null_symbol) : std::string(), false, nullptr,
             nullptr);
  const RecognitionResult& added = results_.back();
  // The new result is compared with those before it only, since a search that included it would
  // always find a match. A repeat is taken out again and gets no lines.
  const bool repeat = std::find(results_.begin(), results_.begin() + static_cast<long>(before),
                                added) != results_.begin() + static_cast<long>(before);
  if (repeat) {
    results_.pop_back();
  } else {
    // Each result kept has exactly two lines, so with four lines present the next number is 3.
    const std::string number = "# " + std::to_string(result_lines_.size() / 2 + 1);
    std::string aligned = number + " pairs:";
    for (const auto& [lexical, surface] : pairs_) {
      aligned += ' ';
      rules_.append_text(aligned, lexical);
      aligned += ':';
      rules_.append_text(aligned, surface);
    }
    std::string sections = number + " sections:";
    for (std::size_t m = 0; m < morphemes_.size(); ++m) {
      const LexiconEntry& e = lexicon_.entries[static_cast<std::size_t>(morphemes_[m].entry)];
      sections += m == 0 ? " " : ", ";
      sections += lexicon_.sections[static_cast<std::size_t>(morphemes_[m].section)].name;
      sections += " " + quoted_letters(e.form);
      if (!e.gloss.empty()) sections += " " + e.gloss;
    }
    result_lines_.push_back(std::move(aligned));
    result_lines_.push_back(std::move(sections));
  }
  morphemes_.pop_back();
}

// Follows every path from one tree node and returns the number of analyses found below it. The
// path stacks lexical_, pairs_, gloss_, morphemes_ and entered_ are shared by all levels, so
// whatever a branch pushes must be popped before the next branch starts.
int ExplainingSearch::search(std::size_t input, std::int32_t section, std::int32_t node,
                             const std::vector<std::int16_t>& states) {
  // Once the limit is passed, each further call returns here before it changes depth_, so the
  // count of levels stays balanced. explain() tests the same counter to report the stop.
  if (++steps_ > max_steps_) return 0;  // every level still running ends
  if (++depth_ > max_depth_) {
    stop(input, section, {.kind = Stop::TOO_DEEP});
    --depth_;
    return 0;
  }
  const LetterTree& tree = lexicon_.sections[static_cast<std::size_t>(section)].tree;
  const Symbol null_symbol = rules_.null_symbol;
  // The boundary is stepped only when it is defined and occurs among the lexical sides of the
  // pairs. start_search() uses the same test, and the two must agree, or a word would be stepped
  // at one end only.
  const bool boundary = rules_.boundary_symbol != 0 &&
                        rules_.feasible_lexical.find(rules_.boundary_symbol) != SymbolString::npos;
  int count = 0;
  bool continued = false;
  bool tried = false;  // some continuation of this node was looked at
  std::vector<std::int16_t> next;

  // Entries that share a form hang on one node as a chain, so homonyms are followed one after the
  // other.
  for (std::int32_t e = tree.item(node); e != NO_ENTRY;
       e = lexicon_.entries[static_cast<std::size_t>(e)].next_same_form) {
    const LexiconEntry& entry = lexicon_.entries[static_cast<std::size_t>(e)];
    // An entry with a valid alternation only leads on into other sections; one without can only
    // end the word.
    if (entry.continuation >= 0 && entry.continuation < lexicon_.alternation_count()) {
      const Alternation& alternation =
          lexicon_.alternations[static_cast<std::size_t>(entry.continuation)];
      for (const std::int32_t member : alternation.member_sections) {
        // Set even when the section turns out empty or is a cycle: either case notes its own stop,
        // so the general messages further down are not wanted as well.
        continued = true;
        tried = true;
        if (lexicon_.sections[static_cast<std::size_t>(member)].tree.empty()) {
          stop(input, section,
               {.kind = Stop::NO_SECTION, .alternation = entry.continuation, .section = member});
          continue;
        }
        if (is_cycle(member, input, states)) {
          stop(input, section, {.kind = Stop::CYCLE, .section = member});
          continue;
        }
        // The gloss is one string for the whole path, so it is cut back to this length after the
        // branch.
        const std::size_t gloss_length = gloss_.size();
        gloss_ += entry.gloss;
        morphemes_.push_back({section, e});
        entered_.push_back({member, input, states});
        count += search(input, member, LetterTree::ROOT, states);
        entered_.pop_back();
        morphemes_.pop_back();
        gloss_.resize(gloss_length);
      }
      continue;
    }
    // Letters remain, so this entry cannot end the word. No stop is noted and `tried` stays as it
    // is, which leaves the report to the steps below.
    if (input < word_.size()) continue;
    tried = true;
    next = states;
    if (boundary) {
      const int rule = machine_.step_rules(rules_.boundary_symbol, rules_.boundary_symbol, next,
                                           quiet_ ? quiet_.get() : stderr);
      if (rule != 0) {
        stop(input, section,
             {.kind = Stop::BOUNDARY_REJECTED,
              .rule = rule,
              .state = states[static_cast<std::size_t>(rule - 1)],
              .entry = e});
        continue;
      }
    }
    // Checked after the boundary step, so the state reported is the one in `next`; a rejected
    // boundary reports the state before it.
    if (const int rule = machine_.check_final_states(next); rule != 0) {
      stop(input, section,
           {.kind = Stop::NOT_FINAL,
            .rule = rule,
            .state = next[static_cast<std::size_t>(rule - 1)],
            .entry = e});
      continue;
    }
    // Counts the analysis even if record() then drops it as a repeat, so `count` can exceed the
    // number of results kept.
    ++count;
    const std::size_t gloss_length = gloss_.size();
    gloss_ += entry.gloss;
    record(section, e);
    gloss_.resize(gloss_length);
  }

  const SymbolView letters = tree.letters(node);
  if (null_symbol != 0) {
    // feasible_surface and feasible_lexical are parallel: index k in both makes one pair. Their
    // order decides the order in which the analyses are found.
    for (std::size_t k = 0; k < rules_.feasible_surface.size(); ++k) {
      if (rules_.feasible_surface[k] != null_symbol) continue;
      const Symbol lexical = rules_.feasible_lexical[k];
      const std::int32_t child = tree.child(node, lexical);
      if (child == NO_NODE) continue;
      tried = true;
      // The letter is matched in the tree but nothing of the word is consumed, so the search below
      // goes on with the same input and a deeper node.
      if (!step(lexical, null_symbol, input, section, states, next)) continue;
      lexical_.push_back(lexical);
      pairs_.emplace_back(lexical, null_symbol);
      // The child has vectors of its own: `next` is only read below.
      count += search(input, section, child, next);
      pairs_.pop_back();
      lexical_.pop_back();
    }
  }
  // `count` now covers the entries and the x:NULL pairs. If they gave nothing, lexical NULLs are
  // allowed again below; if a continuation was taken and an analysis was found, they are skipped
  // unless NULL is a letter of this node.
  if (count == 0) continued = false;

  if (input < word_.size()) {
    const Symbol surface = word_[input];
    bool any_child = false;
    for (std::size_t k = 0; k < rules_.feasible_surface.size(); ++k) {
      if (rules_.feasible_surface[k] != surface) continue;
      const Symbol lexical = rules_.feasible_lexical[k];
      std::int32_t child = NO_NODE;
      if (null_symbol != 0 && lexical == null_symbol) {
        if (continued && letters.find(null_symbol) == SymbolView::npos) continue;
        // A lexical NULL matches a letter of the word without moving in the tree: the node stays,
        // and only the input goes forward.
        child = node;
      } else {
        child = tree.child(node, lexical);
        if (child == NO_NODE) continue;
      }
      any_child = true;
      tried = true;
      if (!step(lexical, surface, input, section, states, next)) continue;
      lexical_.push_back(lexical);
      pairs_.emplace_back(lexical, surface);
      // Only this call moves the input on, so the other branches of a level explore the same place
      // in the word.
      count += search(input + 1, section, child, next);
      pairs_.pop_back();
      lexical_.pop_back();
    }
    if (!any_child && !tried) {
      stop(input, section, {.kind = Stop::NO_ENTRY_FOR_LETTER});
    }
  }

  if (null_symbol != 0) {
    if (const std::int32_t child = tree.child(node, null_symbol); child != NO_NODE) {
      tried = true;
      // The rule states go down unchanged and nothing is pushed, so the skipped NULL shows neither
      // in the pairs nor in the lexical letters.
      count += search(input, section, child, states);
    }
  }
  // Noted only when the node offered nothing at all to follow. Otherwise the branches taken have
  // left their own stops, and this line would hide the real reason.
  if (!tried && input == word_.size()) stop(input, section, {.kind = Stop::WORD_ENDS});
  --depth_;
  return count;
}

bool ExplainingSearch::start_search(std::int32_t initial) {
  const std::vector<std::int16_t> states = machine_.start_states();
  std::vector<std::int16_t> after = states;
  const bool boundary = rules_.boundary_symbol != 0 &&
                        rules_.feasible_lexical.find(rules_.boundary_symbol) != SymbolString::npos;
  const int rule = boundary ? machine_.step_rules(rules_.boundary_symbol, rules_.boundary_symbol,
                                                  after, quiet_ ? quiet_.get() : stderr)
                            : 0;
  if (rule != 0) {
    // Section -1 makes stop() leave out the section and the matched letters, as neither exists
    // yet.
    stop(0, -1,
         {.kind = Stop::START_REJECTED,
          .rule = rule,
          .state = states[static_cast<std::size_t>(rule - 1)]});
    return false;
  }
  // INITIAL goes on the stack like any other section, so an alternation that leads back to it
  // before anything is consumed is seen as a cycle. The states are those after the boundary, the
  // same ones the search starts with.
  entered_.push_back({initial, 0, after});
  search(0, initial, LetterTree::ROOT, after);
  return true;
}

// Clears everything kept for the previous word first, then searches and builds the lines. The
// returned reference is to a member, so the lines last only until the next call.
const std::vector<std::string>& ExplainingSearch::explain(std::string_view word) {
  decode_symbols(word, rules_.encoding, word_);
  lexical_.clear();
  gloss_.clear();
  pairs_.clear();
  morphemes_.clear();
  entered_.clear();
  depth_ = 0;
  steps_ = 0;
  results_.clear();
  result_lines_.clear();
  furthest_ = 0;
  any_stop_ = false;
  stop_lines_.clear();
  stop_seen_.clear();
  lines_.clear();

  const std::int32_t initial = lexicon_.initial_section;
  // A letter outside the alphabet ends the explanation before any search. The position is reported
  // from 1, so an offset of 2 is letter 3.
  const auto outside =
      std::find_if(word_.begin(), word_.end(), [&](Symbol c) { return !rules_.is_form_symbol(c); });
  bool searched = false;
  if (outside != word_.end()) {
    lines_.push_back("# letter " + std::to_string(outside - word_.begin() + 1) + " (" +
                     text(*outside) + ") is not in the alphabet");
  } else if (initial < 0 || initial >= lexicon_.section_count() ||
             lexicon_.sections[static_cast<std::size_t>(initial)].tree.empty()) {
    lines_.push_back("# the lexicon has no INITIAL section with entries");
  } else {
    searched = start_search(initial);
  }

  const bool stopped = steps_ > max_steps_;
  if (!results_.empty()) {
    lines_ = std::move(result_lines_);
    if (stopped) lines_.push_back(stopped_line(max_steps_));
  } else if (lines_.empty()) {
    // `searched` is false here only when the start boundary was rejected. It is tested apart from
    // the length because for an empty word 0 < 0 is false, and the message would claim that all
    // letters were passed.
    if (!searched || furthest_ < word_.size()) {
      lines_.push_back("# no analysis: the search got through " + std::to_string(furthest_) +
                       " of " + std::to_string(word_.size()) + " letters");
    } else {
      lines_.push_back("# no analysis: the search got through all " + std::to_string(word_.size()) +
                       " letters");
    }
    if (stopped) lines_.push_back(stopped_line(max_steps_));
    // The stops come after the summary, so a long list of them loses its end, not the summary,
    // when it is cut below.
    lines_.insert(lines_.end(), std::make_move_iterator(stop_lines_.begin()),
                  std::make_move_iterator(stop_lines_.end()));
  }
  // With 45 lines, 40 are kept and a last one says that 5 more lines were left out, so the result
  // can have 41.
  if (lines_.size() > MAX_EXPLANATION_LINES) {
    const std::size_t left_out = lines_.size() - MAX_EXPLANATION_LINES;
    lines_.resize(MAX_EXPLANATION_LINES);
    lines_.push_back("# " + std::to_string(left_out) + " more line" + (left_out == 1 ? "" : "s") +
                     " left out");
  }
  return lines_;
}

}  // namespace varno
