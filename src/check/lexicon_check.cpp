// The checks read the loaded lexicon only: each section's entries are
// found by walking its letter tree, and the places come from the lines the
// loader kept with every block and entry.
#include "check/lexicon_check.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace varno {

namespace {

// The constructor does the shared work once: it lists the entries of each section and collects the
// letters that may consume nothing. The checks then read those two tables and append to the
// caller's findings. No check changes the tables, so calling them in another order changes only
// the order of the findings. The language and the findings are held by reference and must outlive
// the checker.
class LexiconChecker {
 public:
  LexiconChecker(const Language& language, Findings& findings)
      : rules_(language.rules), lexicon_(language.lexicon), findings_(findings) {
    const std::size_t sections = lexicon_.sections.size();
    entries_of_.resize(sections);
    for (std::size_t s = 0; s < sections; ++s) {
      const LetterTree& tree = lexicon_.sections[s].tree;
      for (std::int32_t node = 0; node < tree.node_count(); ++node) {
        // A tree item is only the head of a chain: entries that share a form hang off one node and
        // are linked by next_same_form, so stopping at the head would lose the others.
        for (std::int32_t e = tree.item(node); e != NO_ENTRY;
             e = lexicon_.entries[e].next_same_form)
          entries_of_[s].push_back(e);
      }
      // The walk yields entries in node order. Sorting the indices restores file order, which the
      // empty-cycle search relies on to settle which entry it reports.
      std::sort(entries_of_[s].begin(), entries_of_[s].end());
    }
    // The NULL symbol, and letters that may pair with the NULL surface symbol.
    if (rules_.null_symbol != 0) {
      consumes_nothing_.insert(rules_.null_symbol);
      // The two feasible arrays run in parallel, one lexical and one surface symbol per pair. A
      // letter counts as soon as one of its pairs has the NULL surface: with e:e and e:0 both
      // feasible and 0 as NULL, e is inserted. Without a NULL symbol the set stays empty, and only
      // an empty form consumes nothing.
      for (std::size_t k = 0; k < rules_.feasible_surface.size(); ++k) {
        if (rules_.feasible_surface[k] == rules_.null_symbol)
          consumes_nothing_.insert(rules_.feasible_lexical[k]);
      }
    }
  }

  void unreachable_sections();
  void alternations();
  void reopened_sections();
  void repeated_entries();
  void empty_cycles();
  void unreadable_texts(Symbol marker);

 private:
  void add(const SourcePlace& place, std::string text) {
    findings_.push_back(
        {lexicon_.files[static_cast<std::size_t>(place.file)], place.line, std::move(text)});
  }
  void add_at_entry(std::int32_t e, std::string text) {
    add({entry_file(lexicon_, e), lexicon_.entries[e].line}, std::move(text));
  }
  // A section can be in the table without a LEXICON block, for instance when only an alternation
  // names it. Code that takes blocks.front() must ask this first.
  bool defined(std::size_t section) const { return !lexicon_.sections[section].blocks.empty(); }
  // The members of the alternation an entry continues with (none for BOUNDARY).
  const std::vector<std::int32_t>* members(const LexiconEntry& entry) const {
    // Any continuation outside the alternation table gives a null pointer, which callers take to
    // mean that the entry leads to no further section.
    if (entry.continuation < 0 || entry.continuation >= lexicon_.alternation_count())
      return nullptr;
    return &lexicon_.alternations[static_cast<std::size_t>(entry.continuation)].member_sections;
  }
  // A form that may consume no character of a word.
  bool consumes_nothing(const std::string& form) const;

  const RuleSet& rules_;
  const Lexicon& lexicon_;
  Findings& findings_;
  std::vector<std::vector<std::int32_t>> entries_of_;  // per section, in file order
  std::unordered_set<Symbol> consumes_nothing_;        // letters of a form
};

// A breadth-first walk from the initial section through the continuations of its entries. The
// queue is never shortened; `at` is the reading position, and indexing stays valid when push_back
// moves the storage.
void LexiconChecker::unreachable_sections() {
  std::vector<bool> reached(lexicon_.sections.size(), false);
  std::vector<std::int32_t> queue;
  // Without an initial section nothing is queued, so every section that has a block is reported.
  if (lexicon_.initial_section != NO_SECTION) {
    reached[static_cast<std::size_t>(lexicon_.initial_section)] = true;
    queue.push_back(lexicon_.initial_section);
  }
  for (std::size_t at = 0; at < queue.size(); ++at) {
    for (std::int32_t e : entries_of_[static_cast<std::size_t>(queue[at])]) {
      const std::vector<std::int32_t>* next = members(lexicon_.entries[e]);
      if (!next) continue;
      for (std::int32_t s : *next) {
        // Marking a section before it is queued lets it in only once, which is what ends the walk
        // when sections lead back to each other.
        if (!reached[static_cast<std::size_t>(s)]) {
          reached[static_cast<std::size_t>(s)] = true;
          queue.push_back(s);
        }
      }
    }
  }
  for (std::size_t s = 0; s < lexicon_.sections.size(); ++s) {
    // A section without a block has no place to report; alternations() covers it from the side of
    // the alternation that names it.
    if (!reached[s] && defined(s)) {
      add(lexicon_.sections[s].blocks.front().place,
          "section " + lexicon_.sections[s].name + " cannot be reached from INITIAL");
    }
  }
}

void LexiconChecker::alternations() {
  std::vector<bool> used(lexicon_.alternations.size(), false);
  // Entries of unreachable sections count as uses too, so an alternation is reported here only
  // when no entry at all continues with it.
  for (const LexiconEntry& entry : lexicon_.entries) {
    if (entry.continuation >= 0 && entry.continuation < lexicon_.alternation_count())
      used[static_cast<std::size_t>(entry.continuation)] = true;
  }
  for (std::size_t a = 0; a < lexicon_.alternations.size(); ++a) {
    const Alternation& alternation = lexicon_.alternations[a];
    if (!used[a]) add(alternation.place, "alternation " + alternation.name + " is never used");
    std::vector<std::int32_t> named;
    for (std::int32_t s : alternation.member_sections) {
      const LexiconSection& section = lexicon_.sections[static_cast<std::size_t>(s)];
      // An empty tree covers both a section without entries and one that was never defined;
      // defined() picks the wording below. `named` keeps a section listed twice in one alternation
      // from being reported twice.
      if (!section.tree.empty() || std::find(named.begin(), named.end(), s) != named.end())
        continue;
      named.push_back(s);
      add(alternation.place, "alternation " + alternation.name + " names section " + section.name +
                                 (defined(static_cast<std::size_t>(s)) ? ", which has no entries"
                                                                       : ", which is not defined"));
    }
  }
}

void LexiconChecker::reopened_sections() {
  for (const LexiconSection& section : lexicon_.sections) {
    for (std::size_t b = 1; b < section.blocks.size(); ++b) {
      for (std::size_t earlier = 0; earlier < b; ++earlier) {
        // A section goes on after an INCLUDE only in a block of its own.
        const SectionBlock& first = section.blocks[earlier];
        const SectionBlock& again = section.blocks[b];
        if (first.place.file != again.place.file || first.files_read != again.files_read) continue;
        add(again.place, "LEXICON " + section.name + " is opened again; it was opened on line " +
                             std::to_string(first.place.line));
        break;
      }
    }
  }
}

// Only entries on one tree node are compared with each other, so the cost depends on how many
// entries share a form, not on the size of the section.
void LexiconChecker::repeated_entries() {
  for (const LexiconSection& section : lexicon_.sections) {
    const LetterTree& tree = section.tree;
    for (std::int32_t node = 0; node < tree.node_count(); ++node) {
      const std::int32_t head = tree.item(node);
      if (head == NO_ENTRY || lexicon_.entries[head].next_same_form == NO_ENTRY) continue;
      std::vector<std::int32_t> seen;
      for (std::int32_t e = head; e != NO_ENTRY; e = lexicon_.entries[e].next_same_form) {
        const LexiconEntry& entry = lexicon_.entries[e];
        const auto same = std::find_if(seen.begin(), seen.end(), [&](std::int32_t other) {
          const LexiconEntry& o = lexicon_.entries[other];
          return o.form == entry.form && o.continuation == entry.continuation &&
                 o.gloss == entry.gloss;
        });
        // `seen` holds the first entry of each distinct kind. In a chain A, B, A, A the third and
        // fourth are both reported as repeating the first A, because a repeat is not added.
        if (same == seen.end()) {
          seen.push_back(e);
        } else {
          const std::int32_t file = entry_file(lexicon_, *same);
          const std::string where = file == entry_file(lexicon_, e)
                                        ? std::string()
                                        : " of " + lexicon_.files[static_cast<std::size_t>(file)];
          add_at_entry(e, "entry " + entry.form + " repeats the entry on line " +
                              std::to_string(lexicon_.entries[*same].line) + where +
                              " (same form, continuation and gloss)");
        }
      }
    }
  }
}

// All letters must be in the set, so one letter outside it settles the answer. An empty form has
// no letters and therefore consumes nothing.
bool LexiconChecker::consumes_nothing(const std::string& form) const {
  for (const Symbol c : rules_.symbols_of(form)) {
    if (!consumes_nothing_.contains(c)) return false;
  }
  return true;
}

// The sections joined by entries that consume nothing form a graph; each of
// its strongly connected parts with a cycle is reported once, at the first
// entry (in file order) of a cycle through its first section.
void LexiconChecker::empty_cycles() {
  const std::size_t n = lexicon_.sections.size();
  struct Edge {
    std::int32_t to;
    std::int32_t entry;
  };
  std::vector<std::vector<Edge>> edges(n);
  for (std::size_t s = 0; s < n; ++s) {
    for (std::int32_t e : entries_of_[s]) {
      const LexiconEntry& entry = lexicon_.entries[e];
      const std::vector<std::int32_t>* next = members(entry);
      if (!next) continue;
      if (!consumes_nothing(entry.form)) continue;
      // An entry gives one edge for each member of its alternation, and the edge remembers the
      // entry so that a cycle can later be reported at a line.
      for (std::int32_t t : *next) edges[s].push_back({t, e});
    }
  }

  // Tarjan's algorithm, iteratively, so that long chains cannot exhaust the stack.
  std::vector<int> index(n, -1);
  // The smallest visit index known to be reachable from a section within its unfinished part;
  // equality with its own index marks the section as the root of a part.
  std::vector<int> low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<std::int32_t> stack;
  std::vector<int> component(n, -1);
  int next_index = 0;
  int components = 0;
  for (std::size_t root = 0; root < n; ++root) {
    if (index[root] >= 0) continue;
    // Each frame holds a section and the position of its next edge, which is what a recursive call
    // would keep in its locals.
    std::vector<std::pair<std::size_t, std::size_t>> work{{root, 0}};
    while (!work.empty()) {
      // These are references into `work`, so a push or pop invalidates them. That is why the loop
      // continues right after a push, and why v is copied to `done` before the pop.
      auto& [v, at] = work.back();
      if (at == 0 && index[v] < 0) {
        index[v] = low[v] = next_index++;
        stack.push_back(static_cast<std::int32_t>(v));
        on_stack[v] = true;
      }
      if (at < edges[v].size()) {
        // The position moves on before the target is pushed, so the section resumes at its
        // following edge when the target is finished.
        const auto w = static_cast<std::size_t>(edges[v][at++].to);
        if (index[w] < 0) {
          work.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // Nothing below v on the stack can be reached from it, so the sections from v upwards form
      // one complete part and are popped together.
      if (low[v] == index[v]) {
        std::int32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(w)] = false;
          component[static_cast<std::size_t>(w)] = components;
        } while (static_cast<std::size_t>(w) != v);
        ++components;
      }
      const std::size_t done = v;
      work.pop_back();
      // The finished section hands its low value to the one that pushed it. If its part is already
      // closed, that value is its own index, which is greater than the parent's, so the minimum
      // stays as it was.
      if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
    }
  }

  std::vector<bool> reported(static_cast<std::size_t>(components), false);
  // Sections go in ascending order, so a part is searched from its lowest-numbered section first.
  // In a part of several sections that search finds a cycle; a part of one section has a cycle
  // only if an edge leads back to itself.
  for (std::size_t s = 0; s < n; ++s) {
    const int c = component[s];
    if (reported[static_cast<std::size_t>(c)]) continue;
    // A shortest cycle back to s inside its part, found breadth-first.
    std::vector<std::int32_t> parent(n, -1);
    std::vector<std::int32_t> via(n, NO_ENTRY);
    std::vector<std::size_t> queue{s};
    std::int32_t last = -1;
    std::int32_t closing_entry = NO_ENTRY;
    for (std::size_t at = 0; at < queue.size() && last < 0; ++at) {
      const std::size_t v = queue[at];
      for (const Edge& edge : edges[v]) {
        const auto w = static_cast<std::size_t>(edge.to);
        // An edge that leaves the part cannot lead back to s, so following it would be wasted
        // work.
        if (component[w] != c) continue;
        if (w == s) {
          last = static_cast<std::int32_t>(v);
          closing_entry = edge.entry;
          break;
        }
        // Only the first arrival sets parent and via, and breadth-first order makes that a
        // shortest way from s.
        if (parent[w] < 0 && w != s) {
          parent[w] = static_cast<std::int32_t>(v);
          via[w] = edge.entry;
          queue.push_back(w);
        }
      }
    }
    if (last < 0) continue;
    reported[static_cast<std::size_t>(c)] = true;
    std::vector<std::int32_t> path{static_cast<std::int32_t>(s)};
    std::int32_t first_entry = closing_entry;
    // The parents are followed backwards, and inserting at position 1 puts the path in forward
    // order. For 2 -> 5 -> 7 -> 2, last is 7 and the path grows from [2] to [2, 7] to [2, 5, 7];
    // first_entry ends as via[5], the entry that leaves section 2. When s leads straight to itself
    // the loop does not run, and the closing entry is already that entry.
    for (std::int32_t v = last; static_cast<std::size_t>(v) != s;
         v = parent[static_cast<std::size_t>(v)]) {
      path.insert(path.begin() + 1, v);
      first_entry = via[static_cast<std::size_t>(v)];
    }
    std::string names;
    for (std::int32_t v : path)
      names += lexicon_.sections[static_cast<std::size_t>(v)].name + " -> ";
    names += lexicon_.sections[s].name;
    add_at_entry(first_entry,
                 "entries that consume no character lead from section " + names + " without end");
  }
}

void LexiconChecker::unreadable_texts(Symbol marker) {
  // In a UTF-8 run the marker may take several bytes; it is looked for
  // whole, at each byte, so that the first problem in the text is named.
  std::string marker_text;
  append_symbol(marker_text, marker, rules_.encoding);
  // Gives the first problem in the text, or an empty string when there is none; the callers below
  // test for that.
  const auto problem = [&](const std::string& text) -> std::string {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // The marker is tested before the control characters, so a marker that is one itself is
      // named as the marker. Without the test for an empty marker_text, the comparison would
      // succeed at the first byte of any text.
      if (!marker_text.empty() && text.compare(i, marker_text.size(), marker_text) == 0)
        return "the ambiguity marker " + quoted_symbol(marker, rules_.encoding);
      // Where char is signed, bytes from 128 up are negative and would pass as below 32; the cast
      // keeps the bytes of UTF-8 letters from being reported as control characters.
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\n') return "a line break";
      if (byte == '\r') return "a carriage return";
      if (byte < 32 || byte == 127) return "the control character " + quoted_symbol(c);
    }
    return {};
  };
  for (std::size_t e = 0; e < lexicon_.entries.size(); ++e) {
    const LexiconEntry& entry = lexicon_.entries[e];
    const auto at = static_cast<std::int32_t>(e);
    // Gloss and form are tested separately, so one entry can give two findings, but at most one
    // for each text.
    if (const std::string what = problem(entry.gloss); !what.empty()) {
      add_at_entry(at, "the gloss of " + entry.form + " holds " + what +
                           ", which makes every record it lands in unreadable");
    }
    if (const std::string what = problem(entry.form); !what.empty()) {
      add_at_entry(at, "the form " + entry.form + " holds " + what +
                           ", which makes every record it lands in unreadable");
    }
  }
}

}  // namespace

// The calls stand in the order in which the header promises the findings.
Findings check_lexicon(const Language& language, Symbol ambiguity_marker) {
  Findings findings;
  LexiconChecker checker(language, findings);
  checker.unreachable_sections();
  checker.alternations();
  checker.reopened_sections();
  checker.repeated_entries();
  checker.empty_cycles();
  checker.unreadable_texts(ambiguity_marker);
  return findings;
}

}  // namespace varno
