#include "recognizer/search_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "recognizer/symbol_codes.h"
#include "recognizer/test_language.h"

namespace varno {
namespace {

const char LETTERS[] = "abcd";

// One section of `forms`, each its own gloss, over the letters a to d;
// trimmed as a load leaves it when `trim`.
Language language_of(const std::vector<std::string>& forms, bool trim) {
  Language language;
  testing::set_rules(language.rules, LETTERS, '0', '#', {testing::accept_all("abcd", "abcd")});
  std::vector<testing::EntrySpec> entries;
  for (const std::string& form : forms) entries.push_back({form, "#", form});
  testing::add_entries(language.lexicon, "INITIAL", entries);
  testing::finish_lexicon(language.lexicon);
  if (trim) trim_lexicon(language.lexicon);
  return language;
}

SearchTrees::Letter letter(const Language& language, char c) {
  return static_cast<SearchTrees::Letter>(SymbolCodes(language.rules).code_of(Symbol(c)));
}

// The same nodes, numbers, letter bits, children and entries (by gloss).
void expect_same_trees(const Language& got_language, const Language& want_language) {
  const SearchTrees got(got_language.lexicon, SymbolCodes(got_language.rules));
  const SearchTrees want(want_language.lexicon, SymbolCodes(want_language.rules));
  ASSERT_EQ(got.node_count(), want.node_count());
  ASSERT_EQ(got.root(0), want.root(0));
  const auto gloss = [](const Language& language, std::int32_t entry) {
    return entry == NO_ITEM ? std::string("-") : language.lexicon.entries[entry].gloss;
  };
  for (std::size_t n = 0; n < got.node_count(); ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    const auto node = static_cast<std::int32_t>(n);
    const SearchTrees::Node& a = got.node(node);
    const SearchTrees::Node& b = want.node(node);
    ASSERT_EQ(a.letter_bits, b.letter_bits);
    ASSERT_EQ(a.first, b.first);
    ASSERT_EQ(gloss(got_language, a.entry), gloss(want_language, b.entry));
    if (n + 1 == got.node_count()) break;  // the closing node has no children
    for (const char c : std::string(LETTERS)) {
      ASSERT_EQ(got.child(node, a.letter_bits, letter(got_language, c)),
                want.child(node, b.letter_bits, letter(want_language, c)));
    }
  }
}

TEST(SearchTrees, ASortedListsTreeIsCopiedAsAnyOther) {
  // The tree of a sorted list is numbered as the search numbers it and is
  // copied in one pass; the same forms in another order, or not trimmed,
  // take the general way and must give the same trees.
  std::mt19937 random(11);
  std::vector<std::string> forms;
  for (int i = 0; i < 500; ++i) {
    std::string form;
    for (int n = static_cast<int>(random() % 6); n >= 0; --n) form += LETTERS[random() % 4];
    forms.push_back(form);
  }
  std::vector<std::string> sorted = forms;
  std::sort(sorted.begin(), sorted.end());
  const Language fast = language_of(sorted, true);
  const Language shuffled = language_of(forms, true);
  const Language untrimmed = language_of(sorted, false);
  for (const Language* other : {&shuffled, &untrimmed}) {
    SCOPED_TRACE(other == &shuffled ? "shuffled" : "untrimmed");
    expect_same_trees(fast, *other);
  }
}

TEST(SearchTrees, ChildrenStandInTheOrderOfTheirBits) {
  // Filed c before a, the tree has its children in that order; the search
  // trees put a first, and find each child by its letter.
  const Language language = language_of({"c", "a", "ab"}, true);
  const SearchTrees trees(language.lexicon, SymbolCodes(language.rules));
  const auto a_letter = letter(language, 'a');
  const auto c_letter = letter(language, 'c');
  const std::int32_t root = trees.root(0);
  const std::uint64_t bits = trees.node(root).letter_bits;
  EXPECT_EQ(bits, trees.bit_of(a_letter) | trees.bit_of(c_letter));
  const std::int32_t a = trees.child(root, bits, a_letter);
  const std::int32_t c = trees.child(root, bits, c_letter);
  EXPECT_EQ(a, trees.node(root).first);
  EXPECT_EQ(c, a + 1);
  EXPECT_EQ(language.lexicon.entries[trees.node(a).entry].gloss, "a");
  EXPECT_EQ(language.lexicon.entries[trees.node(c).entry].gloss, "c");
  EXPECT_EQ(trees.child(root, bits, letter(language, 'b')), NO_NODE);
  EXPECT_NE(trees.child(a, trees.node(a).letter_bits, letter(language, 'b')), NO_NODE);
}

}  // namespace
}  // namespace varno
