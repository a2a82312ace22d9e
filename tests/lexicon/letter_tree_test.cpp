#include "lexicon/letter_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/tree_dump.h"

namespace varno {
namespace {

using testing::bytes;
using testing::dump_tree;

// Keeps every item filed under one form, as "a+b" in the order filed.
struct JoinItems {
  std::vector<std::string>* texts;
  std::int32_t operator()(std::int32_t added, std::int32_t existing) const {
    if (existing == NO_ITEM) return added;
    (*texts)[existing] += "+" + (*texts)[added];
    return existing;
  }
};

struct Filed {
  LetterTree tree;
  std::vector<std::string> texts;
};

Filed file_forms(const std::vector<std::string>& forms, int limit = MAX_FORM_LETTERS) {
  Filed filed;
  for (const std::string& form : forms) {
    const auto item = static_cast<std::int32_t>(filed.texts.size());
    filed.texts.push_back(std::to_string(item));
    filed.tree.insert_form(bytes(form), item, JoinItems{&filed.texts}, limit);
  }
  return filed;
}

// The same forms filed with one insert_forms call.
Filed file_forms_at_once(const std::vector<std::string>& forms, int limit = MAX_FORM_LETTERS) {
  Filed filed;
  std::vector<SymbolString> letters;
  for (const std::string& form : forms) letters.push_back(bytes(form));
  std::vector<SymbolView> views(letters.begin(), letters.end());
  std::vector<std::int32_t> items;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    items.push_back(static_cast<std::int32_t>(i));
    filed.texts.push_back(std::to_string(i));
  }
  filed.tree.insert_forms(views, items, JoinItems{&filed.texts}, limit);
  return filed;
}

// Node for node the same numbering, letters and data.
void expect_same_nodes(const Filed& got, const Filed& want) {
  ASSERT_EQ(got.tree.node_count(), want.tree.node_count());
  for (std::int32_t node = 0; node < got.tree.node_count(); ++node) {
    SCOPED_TRACE("node " + std::to_string(node));
    ASSERT_EQ(got.tree.letters(node), want.tree.letters(node));
    for (std::size_t k = 0; k < got.tree.letters(node).size(); ++k) {
      ASSERT_EQ(got.tree.child_at(node, static_cast<int>(k)),
                want.tree.child_at(node, static_cast<int>(k)));
    }
    const std::int32_t item = got.tree.item(node);
    ASSERT_EQ(item == NO_ITEM, want.tree.item(node) == NO_ITEM);
    if (item != NO_ITEM) {
      EXPECT_EQ(got.texts[item], want.texts[want.tree.item(node)]);
    }
  }
}

std::string dump_filed(const Filed& filed) {
  return dump_tree(filed.tree, [&filed](std::int32_t item) { return filed.texts[item]; });
}

// What trim promises: breadth-first numbering, each node's children consecutive.
void expect_children_consecutive(const LetterTree& tree) {
  std::int32_t next = 1;
  for (std::int32_t node = 0; node < tree.node_count(); ++node) {
    for (std::size_t k = 0; k < tree.letters(node).size(); ++k) {
      EXPECT_EQ(tree.child_at(node, static_cast<int>(k)), next++)
          << "node " << node << " child " << k;
    }
  }
  if (!tree.empty()) {
    EXPECT_EQ(next, tree.node_count());
  }
}

TEST(LetterTree, ShapesFollowInsertionOrder) {
  struct Case {
    std::vector<std::string> forms;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "<empty>"},
      // The root stands for the empty prefix and has no data of its own.
      {{"abc"}, "a(b(c(=0)))"},
      // A shorter form lands on the existing node, which keeps its child.
      {{"ab", "a"}, "a(=1b(=0))"},
      // A node without children gets its first one.
      {{"a", "ab"}, "a(=0b(=1))"},
      {{"ab", "ab"}, "a(b(=0+1))"},
      // Children in order of first occurrence, not in byte order.
      {{"b", "a"}, "b(=0)a(=1)"},
      {{"cat", "car", "ca", "dog", "cat"}, "c(a(=2t(=0+4)r(=1)))d(o(g(=3)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Filed filed = file_forms(c.forms);
    EXPECT_EQ(dump_filed(filed), c.expected);
    filed.tree.trim();
    EXPECT_EQ(dump_filed(filed), c.expected);
    expect_children_consecutive(filed.tree);
  }
}

TEST(LetterTree, TrimmedTreeGrowsWhereItsNodesWereRenumbered) {
  // Filing numbers the nodes root, a, b, c; trimming makes it root, a, c, b.
  Filed filed = file_forms({"ab", "c"});
  filed.tree.trim();
  expect_children_consecutive(filed.tree);
  for (const char* form : {"ad", "cx", "abz"}) {
    const auto item = static_cast<std::int32_t>(filed.texts.size());
    filed.texts.push_back(std::to_string(item));
    filed.tree.insert_form(bytes(form), item, JoinItems{&filed.texts});
  }
  EXPECT_EQ(dump_filed(filed), "a(b(=0z(=4))d(=2))c(=1x(=3))");
  filed.tree.trim();
  EXPECT_EQ(dump_filed(filed), "a(b(=0z(=4))d(=2))c(=1x(=3))");
  expect_children_consecutive(filed.tree);
}

TEST(LetterTree, RootLettersAreTheFirstLettersInOrder) {
  const Filed filed = file_forms({"xa", "ya", "xb", "za"});
  EXPECT_EQ(filed.tree.letters(LetterTree::ROOT), U"xyz");
  EXPECT_EQ(filed.tree.item(LetterTree::ROOT), NO_ITEM);
}

TEST(LetterTree, ChildLookupAgreesWithLetters) {
  // Every byte value, the NUL byte and bytes from 128 up included, as a
  // child of one node: the run of child indices moves many times.
  std::vector<std::string> forms;
  for (int b = 255; b >= 0; --b) forms.push_back(std::string("q") + static_cast<char>(b));
  Filed filed = file_forms(forms);
  const std::int32_t q = filed.tree.child(LetterTree::ROOT, 'q');
  ASSERT_NE(q, NO_NODE);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const SymbolView letters = filed.tree.letters(q);
    ASSERT_EQ(letters.size(), 256u);
    for (int k = 0; k < 256; ++k) {
      const Symbol letter = letters[k];
      EXPECT_EQ(letter, static_cast<Symbol>(255 - k));
      const std::int32_t child = filed.tree.child(q, letter);
      EXPECT_EQ(child, filed.tree.child_at(q, k));
      EXPECT_EQ(filed.tree.item(child), k);
      EXPECT_EQ(filed.tree.find(U"q" + SymbolString(1, letter)), child);
    }
  };
  check("while growing");
  filed.tree.trim();
  check("after trim");
  // A trimmed tree keeps growing correctly.
  filed.texts.push_back("r");
  filed.tree.insert_form(U"r", 256, JoinItems{&filed.texts});
  filed.texts.push_back("again");
  filed.tree.insert_form(U"qz", 257, JoinItems{&filed.texts});
  EXPECT_EQ(filed.tree.letters(LetterTree::ROOT), U"qr");
  EXPECT_EQ(filed.tree.item(filed.tree.find(U"r")), 256);
  EXPECT_EQ(filed.texts[255 - 'z'], std::to_string(255 - 'z') + "+again");
  check("after growing a trimmed tree");
}

TEST(LetterTree, AbsentLettersAndPaths) {
  const Filed filed = file_forms({"ab"});
  const std::int32_t b = filed.tree.find(U"ab");
  ASSERT_NE(b, NO_NODE);
  EXPECT_EQ(filed.tree.letters(b), U"");
  EXPECT_EQ(filed.tree.child(b, 'a'), NO_NODE);
  EXPECT_EQ(filed.tree.child(LetterTree::ROOT, 'b'), NO_NODE);
  EXPECT_EQ(filed.tree.find(U"abc"), NO_NODE);
  EXPECT_EQ(filed.tree.find(U"b"), NO_NODE);
  EXPECT_EQ(LetterTree().find(U""), NO_NODE);
}

TEST(LetterTree, LettersBeyondTheLimitAreNotIndexed) {
  const Filed short_limit = file_forms({"abcd", "abce"}, 2);
  EXPECT_EQ(dump_filed(short_limit), "a(b(=0+1))");
  const Filed no_letters = file_forms({"ab"}, 0);
  EXPECT_EQ(dump_filed(no_letters), "=0");
}

TEST(LetterTree, DeepFormsNeitherOverflowTheStackNorPassTheLimit) {
  // A form of 100,000 letters would need one stack frame per letter if
  // building, trimming or destroying the tree recursed; the default limit
  // stops it at 10,000.
  const std::string deep(100000, 'a');
  Filed filed = file_forms({deep, deep.substr(0, 50000)});
  EXPECT_EQ(filed.tree.node_count(), MAX_FORM_LETTERS + 1);
  EXPECT_EQ(filed.tree.item(filed.tree.find(bytes(deep.substr(0, MAX_FORM_LETTERS)))), 0);
  EXPECT_EQ(filed.texts[0], "0+1");

  Filed unlimited = file_forms({deep}, 1 << 30);
  EXPECT_EQ(unlimited.tree.node_count(), 100001);
  EXPECT_EQ(unlimited.tree.item(unlimited.tree.find(bytes(deep))), 0);
}

TEST(LetterTree, FormsFiledAtOnceMakeTheTrimmedTreeOfFilingOneByOne) {
  struct Case {
    const char* what;
    std::vector<std::string> forms;
    int limit = MAX_FORM_LETTERS;
  };
  std::vector<Case> cases = {
      {"nothing", {}},
      {"one form", {"abc"}},
      {"a form inside another, both ways", {"ab", "a", "abc", "b", "ba"}},
      {"equal forms keep their order", {"cat", "car", "ca", "dog", "cat", "ca"}},
      {"children in order of first occurrence", {"zb", "ya", "za", "yb", "x"}},
      {"the empty form files at the root", {"", "a", ""}},
      {"the limit", {"abcd", "abce", "ab", "b"}, 2},
      {"no letters at all", {"ab", "c"}, 0},
  };
  // Sorted lists, as word lists come, take another way: with repeats,
  // forms inside others, the limit and bytes from 128 up (sorted unsigned).
  cases.push_back({"sorted", {"", "a", "ab", "ab", "abc", "b", "ba", "bb", "c"}});
  cases.push_back({"sorted repeats", {"a", "a", "a"}});
  cases.push_back({"sorted past the limit", {"abc", "abd", "abd", "b"}, 2});
  cases.push_back({"sorted high bytes", {"a\x7f", "a\x80", "a\x80z", "a\xff", "\xff"}});
  Case bytes{"every byte value under one node", {}};
  for (int b = 255; b >= 0; --b) bytes.forms.push_back(std::string("q") + static_cast<char>(b));
  cases.push_back(bytes);
  std::reverse(bytes.forms.begin(), bytes.forms.end());
  bytes.what = "every byte value under one node, sorted";
  cases.push_back(bytes);
  // Shared prefixes, repeats and forms of every length, as in a word list.
  Case many{"2,000 random forms over four letters", {}};
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string form;
    for (int n = static_cast<int>(random() % 9); n >= 0; --n) form += "abcd"[random() % 4];
    many.forms.push_back(form);
  }
  cases.push_back(many);
  std::sort(many.forms.begin(), many.forms.end());
  many.what = "2,000 random forms over four letters, sorted";
  cases.push_back(many);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Filed one_by_one = file_forms(c.forms, c.limit);
    one_by_one.tree.trim();
    const Filed at_once = file_forms_at_once(c.forms, c.limit);
    EXPECT_EQ(dump_filed(at_once), dump_filed(one_by_one));
    expect_same_nodes(at_once, one_by_one);
  }
}

TEST(LetterTree, FormsFiledAtOnceIntoAGrownTreeGoOnGrowingIt) {
  Filed filed = file_forms({"ab", "c"});
  filed.texts.insert(filed.texts.end(), {"2", "3"});
  const std::vector<SymbolView> more = {U"cx", U"ab"};
  const std::vector<std::int32_t> items = {2, 3};
  filed.tree.insert_forms(more, items, JoinItems{&filed.texts});
  EXPECT_EQ(dump_filed(filed), "a(b(=0+3))c(=1x(=2))");
  // A trimmed tree, and one built at once, as well.
  Filed built = file_forms_at_once({"ab", "c"});
  built.texts.insert(built.texts.end(), {"2", "3"});
  built.tree.insert_forms(more, items, JoinItems{&built.texts});
  EXPECT_EQ(dump_filed(built), "a(b(=0+3))c(=1x(=2))");
  built.tree.trim();
  expect_children_consecutive(built.tree);
  EXPECT_EQ(dump_filed(built), "a(b(=0+3))c(=1x(=2))");
}

TEST(LetterTree, DeepFormsFiledAtOnceStopAtTheLimit) {
  const std::string deep(100000, 'a');
  const Filed filed = file_forms_at_once({deep, deep.substr(0, 50000)});
  EXPECT_EQ(filed.tree.node_count(), MAX_FORM_LETTERS + 1);
  EXPECT_EQ(filed.tree.item(filed.tree.find(bytes(deep.substr(0, MAX_FORM_LETTERS)))), 0);
  EXPECT_EQ(filed.texts[0], "0+1");
}

}  // namespace
}  // namespace varno
