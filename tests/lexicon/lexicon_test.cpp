/*
 * Checks the in-memory lexicon through its own functions, without the loader. Sections are added
 * first, because add_entry takes a section's index; an entry then goes into that section's letter
 * tree, whose item is the index of the first entry with that form. Further entries with the same
 * form hang on it through next_same_form, ending at NO_ENTRY. The dump helpers turn tree and
 * chains into one string, so a single comparison checks both shape and order.
 */
#include "lexicon/lexicon.h"

#include <gtest/gtest.h>

#include <string>

#include "lexicon/tree_dump.h"

namespace varno {
namespace {

// The glosses of the entry list that starts at `head`, joined with '+'.
std::string glosses(const Lexicon& lexicon, std::int32_t head) {
  std::string out;
  for (std::int32_t e = head; e != NO_ENTRY; e = lexicon.entries[e].next_same_form) {
    if (!out.empty()) out += "+";
    out += lexicon.entries[e].gloss;
  }
  return out;
}

std::string dump_section(const Lexicon& lexicon, std::int32_t section) {
  return testing::dump_tree(lexicon.sections[section].tree,
                            [&](std::int32_t head) { return glosses(lexicon, head); });
}

TEST(Lexicon, EqualFormsKeepFileOrderUnderOneNode) {
  Lexicon lexicon;
  const std::int32_t s = add_section(lexicon, "S");
  const std::int32_t t = add_section(lexicon, "T");
  add_entry(lexicon, s, "ab", NO_ALTERNATION, "g1");
  add_entry(lexicon, t, "ab", NO_ALTERNATION, "other");
  add_entry(lexicon, s, "a", NO_ALTERNATION, "g2");
  add_entry(lexicon, s, "ab", NO_ALTERNATION, "g3");
  add_entry(lexicon, s, "ab", 0, "g4");
  // The form a is a prefix of ab, so g2 sits on the node above, and adding it between g1 and g3
  // leaves their chain alone.
  EXPECT_EQ(dump_section(lexicon, s), "a(=g2b(=g1+g3+g4))");
  EXPECT_EQ(dump_section(lexicon, t), "a(b(=other))");
  // A long run of equal forms stays in order (and appends without walking the list).
  for (int i = 0; i < 1000; ++i) add_entry(lexicon, t, "x", NO_ALTERNATION, std::to_string(i));
  std::int32_t e = lexicon.sections[t].tree.item(lexicon.sections[t].tree.find(U"x"));
  for (int i = 0; i < 1000; ++i, e = lexicon.entries[e].next_same_form) {
    ASSERT_NE(e, NO_ENTRY);
    ASSERT_EQ(lexicon.entries[e].gloss, std::to_string(i));
  }
  EXPECT_EQ(e, NO_ENTRY);
}

TEST(Lexicon, EntriesKeepFormAndContinuation) {
  Lexicon lexicon;
  const std::int32_t s = add_section(lexicon, "S");
  const std::int32_t e = add_entry(lexicon, s, "ab0", 3, "noun");
  EXPECT_EQ(lexicon.entries[e].form, "ab0");
  EXPECT_EQ(lexicon.entries[e].continuation, 3);
  EXPECT_EQ(lexicon.sections[s].tree.item(lexicon.sections[s].tree.find(U"ab0")), e);
}

TEST(Lexicon, NamesAreFoundExactlyInSeparateNameSpaces) {
  Lexicon lexicon;
  EXPECT_EQ(find_section(lexicon, "N"), NO_SECTION);
  EXPECT_EQ(add_section(lexicon, "N"), 0);
  EXPECT_EQ(add_section(lexicon, "V"), 1);
  // Adding a known name returns its index, here 0, and creates nothing, so the count stays at 2.
  EXPECT_EQ(add_section(lexicon, "N"), 0);
  EXPECT_EQ(lexicon.section_count(), 2);
  EXPECT_EQ(find_section(lexicon, "n"), NO_SECTION);
  EXPECT_EQ(find_section(lexicon, "V"), 1);
  EXPECT_EQ(find_alternation(lexicon, "N"), NO_ALTERNATION);
  EXPECT_EQ(add_alternation(lexicon, "N"), 0);
  EXPECT_EQ(add_alternation(lexicon, "N"), 0);
  EXPECT_EQ(lexicon.alternation_count(), 1);
  // Bytes from 128 up and NUL bytes are ordinary name characters.
  const std::string odd("\xe9t\0e", 4);
  EXPECT_EQ(add_section(lexicon, odd), 2);
  // The length passed to odd keeps the bytes after the NUL; a comparison that stopped at the NUL
  // would take this two-byte name for it.
  EXPECT_EQ(find_section(lexicon, std::string("\xe9t", 2)), NO_SECTION);
  EXPECT_EQ(find_section(lexicon, odd), 2);
}

}  // namespace
}  // namespace varno
