#include "recognizer/look_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recognizer/test_language.h"

namespace varno {
namespace {

// INITIAL holds "a" (continuing to NEXT1 and NEXT2) and "ab"; NEXT1 holds
// "c", NEXT2 "bd"; b may also pair with the NULL surface symbol.
struct Fixture {
  Language language;

  explicit Fixture(std::vector<testing::PairRule> rules) {
    testing::set_rules(language.rules, "abcd", '0', '#', rules);
    testing::add_alternation_with(language.lexicon, "NEXT", {"NEXT1", "NEXT2"});
    testing::add_entries(language.lexicon, "INITIAL", {{"a", "NEXT", "A"}, {"ab", "#", "AB"}});
    testing::add_entries(language.lexicon, "NEXT1", {{"c", "#", "C"}});
    testing::add_entries(language.lexicon, "NEXT2", {{"bd", "#", "BD"}});
    testing::finish_lexicon(language.lexicon);
    machine = std::make_unique<const RuleMachine>(language.rules);
    trees = std::make_unique<const SearchTrees>(language.lexicon, machine->codes());
    look = std::make_unique<const LookAhead>(language.lexicon, *trees, *machine, '0');
  }
  std::int32_t section(const std::string& name) const {
    return find_section(language.lexicon, name);
  }
  std::int32_t root() const { return trees->root(section("INITIAL")); }

  std::unique_ptr<const RuleMachine> machine;
  std::unique_ptr<const SearchTrees> trees;
  std::unique_ptr<const LookAhead> look;
};

// Reads "abcd" as symbol numbers and '#' as the end.
struct Reader {
  const RuleMachine& machine;
  const LookAhead& look;
  std::uint32_t operator()(char c) const {
    return c == '#' ? look.end() : static_cast<std::uint32_t>(machine.symbol_of(Symbol(c)));
  }
  std::int32_t child(const SearchTrees& trees, std::int32_t n, char letter) const {
    return trees.child(n, trees.node(n).letter_bits,
                       static_cast<SearchTrees::Letter>(machine.symbol_of(Symbol(letter))));
  }
};

// The characters (of `characters`, '#' last) with which node `n` allows
// some path to begin.
std::string allowed(const Reader& read, std::int32_t n, const std::string& characters = "abcd#") {
  std::string out;
  for (const char c : characters) {
    for (const char after : characters) {
      if (read.look.allows(n, read(c), read(after))) {
        out += c;
        break;
      }
    }
  }
  return out;
}

// The pairs of characters with which node `n` allows some path to begin,
// as "xy" strings joined by spaces (the end stands alone).
std::string allowed_pairs(const Reader& read, std::int32_t n,
                          const std::string& characters = "abcd#") {
  std::string out;
  for (const char c : characters) {
    if (c == '#') {
      if (read.look.allows(n, read('#'), read('#'))) out += "# ";
      continue;
    }
    for (const char after : characters) {
      if (read.look.allows(n, read(c), read(after))) out += std::string{c, after, ' '};
    }
  }
  return out;
}

TEST(LookAhead, AllowsTheFirstCharactersOfEveryPathAcrossSections) {
  Fixture f({testing::accept_all("abcdb", "abcd0")});
  const SearchTrees& trees = *f.trees;
  const LookAhead& look = *f.look;
  ASSERT_TRUE(look.available());
  const Reader read{*f.machine, look};
  const std::int32_t root = f.root();
  const std::int32_t a = read.child(trees, root, 'a');
  const std::int32_t ab = read.child(trees, a, 'b');
  EXPECT_EQ(allowed(read, root), "a");
  // b itself, or b deleted and then the end; c and d from NEXT1 and NEXT2
  // (NEXT2's b deleted before its d).
  EXPECT_EQ(allowed(read, a), "bcd#");
  EXPECT_EQ(allowed(read, ab), "#");
  EXPECT_EQ(allowed(read, trees.root(f.section("NEXT2"))), "bd");
  // b then the end ("ab"), b then d or d then the end (NEXT2), c then the
  // end (NEXT1); the end itself through the deleted b of "ab".
  EXPECT_EQ(allowed_pairs(read, a), "bd b# c# d# # ");

  const std::int32_t next1 = f.section("NEXT1");
  const std::int32_t next2 = f.section("NEXT2");
  EXPECT_TRUE(look.skips_section(next1, read('d'), read('#')));
  EXPECT_FALSE(look.skips_section(next1, read('c'), read('#')));
  EXPECT_TRUE(look.skips_section(next1, read('c'), read('c')));
  EXPECT_TRUE(look.skips_section(next2, read('#'), read('#')));
  EXPECT_FALSE(look.skips_section(next2, read('b'), read('d')));
  EXPECT_TRUE(look.skips_section(next2, read('b'), read('b')));
  EXPECT_FALSE(look.may_cycle(next2));

  // Nothing is built for trees of more nodes than the node bound.
  const auto nodes = trees.node_count();
  EXPECT_TRUE(
      LookAhead(f.language.lexicon, trees, *f.machine, '0', {.max_nodes = nodes}).available());
  EXPECT_FALSE(
      LookAhead(f.language.lexicon, trees, *f.machine, '0', {.max_nodes = nodes - 1}).available());
}

TEST(LookAhead, AllowsEverythingWhereAPathMayWriteAMessage) {
  // The second rule has no column for b:0, so deleting b may report ERROR
  // 801: every node from which a path deletes a b allows everything.
  Fixture f({testing::accept_all("abcdb", "abcd0"), testing::accept_all("abcd", "abcd")});
  const SearchTrees& trees = *f.trees;
  ASSERT_TRUE(f.look->available());
  const Reader read{*f.machine, *f.look};
  const std::int32_t root = f.root();
  EXPECT_EQ(allowed(read, read.child(trees, root, 'a')), "abcd#");
  EXPECT_FALSE(f.look->covers(read.child(trees, root, 'a')));
  EXPECT_TRUE(f.look->covers(root));
  // Four characters followed by each of five, and the end alone.
  const std::size_t every_pair = 4 * 5 * 3 + 2;
  EXPECT_EQ(allowed_pairs(read, trees.root(f.section("NEXT2"))).size(), every_pair);
  EXPECT_EQ(allowed(read, trees.root(f.section("NEXT1"))), "c");
  EXPECT_EQ(allowed(read, root), "a");

  // A continuation to a section without entries (ERROR 803), and a section
  // whose NULL entry leads back to it (WARNING 805).
  Language loud;
  testing::set_rules(loud.rules, "ab", '0', '#', {testing::accept_all("ab", "ab")});
  testing::add_alternation_with(loud.lexicon, "EMPTY", {"NOTHING"});
  testing::add_alternation_with(loud.lexicon, "AGAIN", {"LOOP"});
  testing::add_entries(loud.lexicon, "INITIAL", {{"a", "EMPTY", "A"}, {"b", "AGAIN", "B"}});
  testing::add_entries(loud.lexicon, "LOOP", {{"0", "AGAIN", "N"}, {"a", "#", "A"}});
  testing::finish_lexicon(loud.lexicon);
  const RuleMachine loud_machine(loud.rules);
  const SearchTrees loud_trees(loud.lexicon, loud_machine.codes());
  const LookAhead loud_look(loud.lexicon, loud_trees, loud_machine, '0');
  ASSERT_TRUE(loud_look.available());
  const Reader loud_read{loud_machine, loud_look};
  const std::int32_t loud_root = loud_trees.root(find_section(loud.lexicon, "INITIAL"));
  const std::int32_t loop = find_section(loud.lexicon, "LOOP");
  EXPECT_EQ(allowed(loud_read, loud_read.child(loud_trees, loud_root, 'a'), "ab#"), "ab#");
  EXPECT_EQ(allowed(loud_read, loud_read.child(loud_trees, loud_root, 'b'), "ab#"), "ab#");
  EXPECT_EQ(allowed_pairs(loud_read, loud_trees.root(loop), "ab#").size(), 2u * 3u * 3u + 2u);
  EXPECT_TRUE(loud_look.may_cycle(loop));
  EXPECT_FALSE(loud_look.skips_section(loop, loud_read('b'), loud_read('b')));
}

// Past a bound a node keeps a coarser record or none of its own: what the
// exact look-ahead allows stays allowed, and the bounds hold.
TEST(LookAhead, BoundsCoarsenRecordsAndNeverCutMore) {
  Fixture f({testing::accept_all("abcdb", "abcd0")});
  const SearchTrees& trees = *f.trees;
  const Reader read{*f.machine, *f.look};
  const std::int32_t root = f.root();
  const std::int32_t a = read.child(trees, root, 'a');
  const std::int32_t ab = read.child(trees, a, 'b');
  struct Case {
    const char* name;
    LookAheadBounds bounds;
    std::size_t records;  // at most
    std::vector<std::int32_t> covered;
    std::vector<std::int32_t> not_covered;
  };
  const Case cases[] = {
      {"one record", {.max_sets = 1}, 1, {}, {root, a, ab}},
      // The records of what the roots reach without consuming come first:
      // the one that allows everything, NEXT1's root, NEXT2's root and its
      // b (b:0), INITIAL's root.
      {"five records", {.max_sets = 5}, 5, {root}, {}},
      // ab also because a reaches it without consuming (b:0).
      {"roots and their children",
       {.full_nodes = 0, .small_section = 0},
       SIZE_MAX,
       {root, a, ab},
       {}},
      {"roots alone",
       {.full_nodes = 0, .small_section = 0, .covered_depth = 0},
       SIZE_MAX,
       {root},
       {a, ab}},
      {"small sections whole", {.full_nodes = 0, .small_section = 4}, SIZE_MAX, {root, a, ab}, {}},
  };
  const std::string characters = "abcd#";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookAhead bounded(f.language.lexicon, trees, *f.machine, '0', c.bounds);
    ASSERT_TRUE(bounded.available());
    EXPECT_LE(bounded.record_count(), c.records);
    for (const std::int32_t n : c.covered) EXPECT_TRUE(bounded.covers(n)) << n;
    for (const std::int32_t n : c.not_covered) EXPECT_FALSE(bounded.covers(n)) << n;
    const Reader bounded_read{*f.machine, bounded};
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(trees.node_count()); ++n) {
      if (!bounded.covers(n)) {
        EXPECT_EQ(allowed_pairs(bounded_read, n).size(), 4u * 5u * 3u + 2u) << n;
        continue;
      }
      for (const char next : characters) {
        for (const char after : characters) {
          if (f.look->allows(n, read(next), read(after))) {
            EXPECT_TRUE(bounded.allows(n, read(next), read(after))) << n << next << after;
          }
        }
      }
    }
  }
  // Covered nodes of a section cut short keep their exact records.
  const LookAhead roots(f.language.lexicon, trees, *f.machine, '0',
                        {.full_nodes = 0, .small_section = 0, .covered_depth = 1});
  EXPECT_EQ(allowed_pairs(read, a), allowed_pairs(Reader{*f.machine, roots}, a));
}

}  // namespace
}  // namespace varno
