// The lexicon in memory: alternations (continuation classes), sections with
// their letter trees, and the entries filed in those trees.
//
// References between records are int32 indices into the Lexicon's vectors,
// never addresses, so the vectors may grow freely. Ownership: the Lexicon
// owns every record and string; nothing outside holds onto them.
//
// Walking a section, as the recognizer does:
//   const LetterTree& tree = lexicon.sections[s].tree;   // empty(): no entry
//   for (std::int32_t e = tree.item(node); e != NO_ENTRY;
//        e = lexicon.entries[e].next_same_form) { ... }
// The entries of one node are those whose form ends there, in file order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/token_reader.h"
#include "lexicon/letter_tree.h"

namespace varno {

inline constexpr std::int32_t NO_ALTERNATION = -1;  // a continuation of BOUNDARY
inline constexpr std::int32_t NO_SECTION = -1;
inline constexpr std::int32_t NO_ENTRY = -1;

// What a search reads of an entry comes first, so that it mostly shares one
// cache line; the form, which only loading and messages read, comes last.
struct LexiconEntry {
  std::int32_t next_same_form = NO_ENTRY;  // next entry of the node, in file order
  // An index into Lexicon::alternations; every value outside
  // 0..alternation_count()-1 (NO_ALTERNATION when loaded) means BOUNDARY.
  std::int32_t continuation = NO_ALTERNATION;
  std::string gloss;                       // the text between the delimiters
  std::int32_t last_same_form = NO_ENTRY;  // meaningful at the head of a list only
  std::int32_t line = 0;                   // in the file that Lexicon::entry_file names
  std::string form;  // as written (in NFC in a UTF-8 run), NULL symbols included
};

// Where a block or entry was written: an index into Lexicon::files and a
// line counting from 1 (0: nowhere, for a record no block introduced).
struct SourcePlace {
  std::int32_t file = 0;
  std::int32_t line = 0;
};

struct Alternation {
  std::string name;
  SourcePlace place;                          // its first ALTERNATION block
  std::vector<std::int32_t> member_sections;  // indices into sections, as written, duplicates kept
};

// A LEXICON block: where it opens, and how many files had been read by then
// (an INCLUDE between two blocks raises the count).
struct SectionBlock {
  SourcePlace place;
  std::int32_t files_read = 0;
};

struct LexiconSection {
  std::string name;
  LetterTree tree;                   // item() of a node: the head of its entry list
  std::vector<SectionBlock> blocks;  // every LEXICON block that opened it, in file order
};

// From entry `first_entry` on, the entries were read from file `file`.
struct EntryFileRun {
  std::int32_t first_entry;
  std::int32_t file;
};

// Exact, case-sensitive name lookup that gives the first index filed under
// a name. Names are unique in each name space, so that is the first match in
// file order.
class NameIndex {
 public:
  std::int32_t find(std::string_view name) const;
  void add(std::string_view name, std::int32_t index);  // keeps an earlier index
  void clear() {
    std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>>().swap(map_);
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> map_;
};

struct Lexicon {
  std::vector<Alternation> alternations;      // in order of first appearance
  std::vector<LexiconSection> sections;       // in order of first mention
  std::vector<LexiconEntry> entries;          // in file order
  std::int32_t initial_section = NO_SECTION;  // "INITIAL", set by a successful load
  // The files read: the main file first, then one per INCLUDE, in order.
  std::vector<std::string> files;
  // By file, just after its END keyword; line 0 when it had none. What
  // follows END is never read.
  std::vector<LinePlace> file_ends;
  // Where the file being read changed, by first_entry; before the first run
  // the entries come from the main file.
  std::vector<EntryFileRun> entry_files;

  // Kept in step by add_alternation and add_section; records added any other
  // way cannot be found by name.
  NameIndex alternation_names;
  NameIndex section_names;

  std::int32_t alternation_count() const { return static_cast<std::int32_t>(alternations.size()); }
  std::int32_t section_count() const { return static_cast<std::int32_t>(sections.size()); }
};

// The index of the alternation, or the section, named exactly `name`;
// NO_ALTERNATION or NO_SECTION when there is none.
std::int32_t find_alternation(const Lexicon& lexicon, std::string_view name);
std::int32_t find_section(const Lexicon& lexicon, std::string_view name);

// find_..., and when there is none, appends a record named `name` (an
// alternation without members, a section without entries). Returns its index.
std::int32_t add_alternation(Lexicon& lexicon, std::string_view name);
std::int32_t add_section(Lexicon& lexicon, std::string_view name);

// The merge operation of the section trees: puts entry `entry` at the end of
// the list that starts at `head` (NO_ENTRY for none) and returns the head.
std::int32_t append_entry(Lexicon& lexicon, std::int32_t entry, std::int32_t head);

// Appends an entry and files it in the tree of section `section` under the
// symbols `letters` of its form (at most MAX_FORM_LETTERS letters deep).
// Returns the entry's index.
std::int32_t add_entry(Lexicon& lexicon, std::int32_t section, std::string form, SymbolView letters,
                       std::int32_t continuation, std::string gloss);
// The same for a form of an 8-bit run, whose letters are its bytes.
std::int32_t add_entry(Lexicon& lexicon, std::int32_t section, std::string form,
                       std::int32_t continuation, std::string gloss);

// Files the entries `entries` (indices into lexicon.entries, in file order)
// in the tree of section `section`, entry entries[i] under the symbols
// forms[i] of its form, as add_entry would have one by one; into an empty
// tree at once, which is then trimmed already.
void file_entries(Lexicon& lexicon, std::int32_t section, std::span<const std::int32_t> entries,
                  std::span<const SymbolView> forms);

// The index into `files` of the file that entry `entry` was read from.
std::int32_t entry_file(const Lexicon& lexicon, std::int32_t entry);

// Trims every array to its length once loading is complete; the entries
// keep a spare room of up to an eighth of their number.
void trim_lexicon(Lexicon& lexicon);

}  // namespace varno
