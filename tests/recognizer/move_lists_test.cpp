/*
 * Checks which moves a tree node lists for pairs with a NULL surface side, in what order, and how
 * a bound on their total number acts. The fixture builds a small rule set and lexicon; the test
 * collects the pair numbers, builds MoveLists from them and compares each node's moves with
 * children looked up in the trees.
 */
#include "recognizer/move_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "recognizer/test_language.h"

namespace varno {
namespace {

struct Fixture {
  Language language;
  std::vector<std::int16_t> null_surface_pairs;

  Fixture() {
    // Pairs in this order: a:a b:0 a:0 c:c, so the NULL-surface pairs are
    // b:0 before a:0 although a comes first in the trees.
    testing::set_rules(language.rules, "abc", '0', '#',
                       {testing::accept_all("aba", "a00"), testing::accept_all("c", "c")});
    // ab and ba put a and b both at the root and one level down, while c has only the pair c:c and
    // so gives no move.
    testing::add_entries(language.lexicon, "INITIAL",
                         {{"ab", "#", "AB"}, {"ba", "#", "BA"}, {"c", "#", "C"}});
    testing::finish_lexicon(language.lexicon);
  }
};

TEST(MoveLists, ListTheNullSurfacePairsANodeAllowsInPairOrder) {
  Fixture f;
  const RuleMachine machine(f.language.rules);
  const SearchTrees trees(f.language.lexicon, SymbolCodes(f.language.rules));
  for (int k = 0; k < machine.pair_count(); ++k) {
    if (machine.pair_surface(k) == '0')
      f.null_surface_pairs.push_back(static_cast<std::int16_t>(k));
  }
  // Both elements are read by index just below, so the test must stop here if the count differs.
  ASSERT_EQ(f.null_surface_pairs.size(), 2u);
  const int b_null = f.null_surface_pairs[0];
  const int a_null = f.null_surface_pairs[1];
  ASSERT_EQ(machine.pair_lexical(b_null), 'b');
  ASSERT_EQ(machine.pair_lexical(a_null), 'a');

  const MoveLists lists(trees, machine, f.null_surface_pairs);
  ASSERT_TRUE(lists.available());
  const std::int32_t root = trees.root(0);
  const auto child = [&](std::int32_t n, char letter) {
    const auto code =
        static_cast<SearchTrees::Letter>(machine.symbol_of(static_cast<Symbol>(letter)));
    return trees.child(n, trees.node(n).letter_bits, code);
  };
  const auto moves = [&](std::int32_t n) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const MoveLists::Move& m : lists.null_surface(n)) out.emplace_back(m.child, m.pair);
    return out;
  };
  using Moves = std::vector<std::pair<std::int32_t, std::int32_t>>;
  // b:0 is pair 1 and a:0 is pair 2, so the move to b comes first.
  EXPECT_EQ(moves(root), (Moves{{child(root, 'b'), b_null}, {child(root, 'a'), a_null}}));
  const std::int32_t a = child(root, 'a');
  EXPECT_EQ(moves(a), (Moves{{child(a, 'b'), b_null}}));
  const std::int32_t b = child(root, 'b');
  EXPECT_EQ(moves(b), (Moves{{child(b, 'a'), a_null}}));
  EXPECT_TRUE(moves(child(root, 'c')).empty());
  EXPECT_TRUE(moves(child(a, 'b')).empty());

  // Four moves in all: a bound below that keeps none.
  EXPECT_TRUE(MoveLists(trees, machine, f.null_surface_pairs, 4).available());
  // The root has two moves, its children a and b one each; a bound of 4 just fits them.
  EXPECT_FALSE(MoveLists(trees, machine, f.null_surface_pairs, 3).available());
}

}  // namespace
}  // namespace varno
