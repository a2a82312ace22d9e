/*
 * Keeps the lexicon's records and the two ways of reaching them, by name and by form. Adding an
 * alternation or section looks its name up first, so a repeated name yields the existing index.
 * Adding an entry stores the record, then files its index in the section's letter tree, whose
 * merge callback comes back to append_entry to link entries of equal form. Bulk filing takes the
 * same callback but expects the records to be in `entries` already. Trimming comes last, since it
 * renumbers tree nodes.
 */
#include "lexicon/lexicon.h"

#include <algorithm>
#include <utility>

namespace varno {

std::int32_t NameIndex::find(std::string_view name) const {
  const auto it = map_.find(name);
  return it == map_.end() ? -1 : it->second;
}

void NameIndex::add(std::string_view name, std::int32_t index) {
  // emplace does nothing when the name is present, so the first index filed stays.
  map_.emplace(std::string(name), index);
}

std::int32_t find_alternation(const Lexicon& lexicon, std::string_view name) {
  return lexicon.alternation_names.find(name);
}

std::int32_t find_section(const Lexicon& lexicon, std::string_view name) {
  return lexicon.section_names.find(name);
}

namespace {

// Appends a record named `name` unless the index knows the name already.
template <class Record>
std::int32_t find_or_append(std::vector<Record>& records, NameIndex& names, std::string_view name) {
  const std::int32_t found = names.find(name);
  if (found != -1) return found;
  const auto added = static_cast<std::int32_t>(records.size());
  // Alternation and LexiconSection both start with the name and have two more fields, left empty
  // here; a change to either struct's layout must keep this initializer valid.
  records.push_back(Record{std::string(name), {}, {}});
  names.add(name, added);
  return added;
}

}  // namespace

std::int32_t add_alternation(Lexicon& lexicon, std::string_view name) {
  return find_or_append(lexicon.alternations, lexicon.alternation_names, name);
}

std::int32_t add_section(Lexicon& lexicon, std::string_view name) {
  return find_or_append(lexicon.sections, lexicon.section_names, name);
}

std::int32_t append_entry(Lexicon& lexicon, std::int32_t entry, std::int32_t head) {
  // The head keeps the list's last entry, so equal forms append in constant time.
  LexiconEntry& added = lexicon.entries[entry];
  added.next_same_form = NO_ENTRY;
  added.last_same_form = entry;
  if (head == NO_ENTRY) return entry;
  LexiconEntry& first = lexicon.entries[head];
  // With entries 4, 7 and 9 of one form, 4 stays head: adding 9 finds 7 through the head's
  // last_same_form, links 7 to 9, and makes 9 the last.
  lexicon.entries[first.last_same_form].next_same_form = entry;
  first.last_same_form = entry;
  added.last_same_form = NO_ENTRY;
  return head;
}

std::int32_t add_entry(Lexicon& lexicon, std::int32_t section, std::string form,
                       std::int32_t continuation, std::string gloss) {
  const SymbolString letters = decode_symbols(form, Encoding::BYTES);
  return add_entry(lexicon, section, std::move(form), letters, continuation, std::move(gloss));
}

std::int32_t add_entry(Lexicon& lexicon, std::int32_t section, std::string form, SymbolView letters,
                       std::int32_t continuation, std::string gloss) {
  const auto entry = static_cast<std::int32_t>(lexicon.entries.size());
  // The record must exist before insert_form runs, because the merge callback writes its links
  // through `entry`.
  lexicon.entries.push_back(
      LexiconEntry{NO_ENTRY, continuation, std::move(gloss), NO_ENTRY, 0, std::move(form)});
  lexicon.sections[section].tree.insert_form(
      letters, entry,
      [&lexicon](std::int32_t added, std::int32_t head) {
        return append_entry(lexicon, added, head);
      },
      MAX_FORM_LETTERS);
  return entry;
}

void file_entries(Lexicon& lexicon, std::int32_t section, std::span<const std::int32_t> entries,
                  std::span<const SymbolView> forms) {
  lexicon.sections[section].tree.insert_forms(
      forms, entries,
      [&lexicon](std::int32_t added, std::int32_t head) {
        return append_entry(lexicon, added, head);
      },
      MAX_FORM_LETTERS);
}

std::int32_t entry_file(const Lexicon& lexicon, std::int32_t entry) {
  const auto run =
      std::upper_bound(lexicon.entry_files.begin(), lexicon.entry_files.end(), entry,
                       [](std::int32_t e, const EntryFileRun& r) { return e < r.first_entry; });
  // The runs must ascend by first_entry. With runs starting at 10 and 25, entry 9 gives file 0,
  // and entry 10 gives the first run's file.
  return run == lexicon.entry_files.begin() ? 0 : std::prev(run)->file;
}

void trim_lexicon(Lexicon& lexicon) {
  lexicon.alternations.shrink_to_fit();
  for (Alternation& alternation : lexicon.alternations) alternation.member_sections.shrink_to_fit();
  lexicon.sections.shrink_to_fit();
  for (LexiconSection& section : lexicon.sections) section.tree.trim();
  // The entries had room for a line each: what comments and other lines
  // leave over is kept unless it is much, rather than copy every entry.
  if (lexicon.entries.capacity() - lexicon.entries.size() > lexicon.entries.size() / 8) {
    lexicon.entries.shrink_to_fit();
  }
}

}  // namespace varno
