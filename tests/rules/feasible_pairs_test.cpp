/*
 * Checks which lexical:surface pairs a set of rules makes feasible and how the columns of each
 * rule share them out. The cases build rules from short column lists, load them behind common
 * declarations and compare two texts: the columns with their pairs, and the warnings 240, 241 and
 * 242. A second test repeats the computation on a rule set that loading has already completed and
 * expects the same set and the same warning again.
 */
#include "rules/feasible_pairs.h"

#include <gtest/gtest.h>

#include <sstream>

#include "rules/load_helpers.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::dump;
using testing::load_text;

// Alphabet a-f, NULL 0, ANY =, BOUNDARY #; subsets for the precedence cases.
const std::string DECLARATIONS =
    "ALPHABET abcdef\nNULL 0\nANY =\nBOUNDARY #\n"
    "SUBSET N a 0\nSUBSET V a b c d\nSUBSET Wide a e f\nSUBSET X b c\n";

// A one-state rule whose columns are written "lexical:surface", separated by
// blanks; every entry returns to state 1.
std::string rule(const std::string& name, const std::string& columns) {
  // For example, rule("q", "a:= =:b") gives the lines "RULE |q| 1 2", " a =", " = b" and "1: 1 1".
  // The colon after the row number makes state 1 final.
  std::istringstream in(columns);
  std::string lexical, surface, row, column;
  int count = 0;
  while (in >> column) {
    // Only the first colon splits. A column written without one would go whole to both sides,
    // because npos + 1 wraps to 0 in the second substr.
    const std::size_t colon = column.find(':');
    lexical += " " + column.substr(0, colon);
    surface += " " + column.substr(colon + 1);
    row += " 1";
    ++count;
  }
  return "RULE |" + name + "| 1 " + std::to_string(count) + "\n" + lexical + "\n" + surface +
         "\n1:" + row + "\n";
}

// The columns of each rule as "lexical:surface n=<pair_count> pairs...",
// then the feasible pairs.
std::string expansions(const RuleSet& rules) {
  // Count and list are printed separately because they can differ: pair_count is the number of
  // feasible pairs the two headers match, while the list holds those left to the column after
  // precedence.
  std::string out;
  for (const Rule& r : rules.rules) {
    out += r.name + ":";
    for (const RuleColumn& column : r.columns) {
      out +=
          " [" + column.lexical + ":" + column.surface + " n=" + std::to_string(column.pair_count);
      // The two lists run in parallel, so the lexical length serves as the index range for both.
      for (std::size_t p = 0; p < column.pairs_lexical.size(); ++p) {
        out +=
            " " + rules.text_of(column.pairs_lexical[p]) + rules.text_of(column.pairs_surface[p]);
      }
      out += "]";
    }
    out += "\n";
  }
  // The last line gets no line feed, so the expected texts end right after the final pair.
  out += "feasible";
  for (std::size_t k = 0; k < rules.feasible_lexical.size(); ++k) {
    out +=
        " " + rules.text_of(rules.feasible_lexical[k]) + rules.text_of(rules.feasible_surface[k]);
  }
  return out;
}

// Within a rule, a pair stays with the matching column that has the lowest pair_count. In "a:a
// =:=" both columns match aa, with counts 1 and 2, so only a:a lists it and =:= keeps bb. Columns
// tied at the lowest count all keep the pair, and each two of them give a warning 241.
TEST(FeasiblePairs, ExpansionsAndMessages) {
  struct Case {
    const char* name;
    std::string rules;
    std::string expansions;
    std::string messages;
  };
  // In "every header combination", =:X matches ab and bb, so n=2, yet its list is empty because
  // a:X and X:X match just one pair each. The n=0 of =:c raises no warning; 242 is about a
  // feasible pair that no column of a rule matches.
  const Case cases[] = {
      {"first-mention order", rule("one", "a:a b:b") + rule("two", "b:b c:c"),
       "one: [a:a n=1 aa] [b:b n=1 bb]\n"
       "two: [b:b n=1 bb] [c:c n=1 cc]\n"
       "feasible aa bb cc",
       "W242 RULE 1 (one) - c:c not specified by any column\n"
       "W242 RULE 2 (two) - a:a not specified by any column\n"},
      {"a symbol column takes precedence over ANY", rule("r", "a:a =:=") + rule("s", "b:b"),
       "r: [a:a n=1 aa] [=:= n=2 bb]\n"
       "s: [b:b n=1 bb]\n"
       "feasible aa bb",
       "W242 RULE 2 (s) - a:a not specified by any column\n"},
      {"equal sizes share a pair", rule("p", "a:a a:b b:a") + rule("q", "a:= =:a"),
       "p: [a:a n=1 aa] [a:b n=1 ab] [b:a n=1 ba]\n"
       "q: [a:= n=2 aa ab] [=:a n=2 aa ba]\n"
       "feasible aa ab ba",
       "W241 RULE 2 (q) - a:a specified by both columns 1 (a:=) and 2 (=:a)\n"},
      {"one gap", rule("p", "a:a b:b c:c") + rule("q", "a:a =:b"),
       "p: [a:a n=1 aa] [b:b n=1 bb] [c:c n=1 cc]\n"
       "q: [a:a n=1 aa] [=:b n=1 bb]\n"
       "feasible aa bb cc",
       "W242 RULE 2 (q) - c:c not specified by any column\n"},
      {"BOUNDARY pair only when written", rule("p", "a:a =:=") + rule("q", "#:# =:="),
       "p: [a:a n=1 aa] [=:= n=2 ##]\n"
       "q: [#:# n=1 ##] [=:= n=2 aa]\n"
       "feasible aa ##",
       ""},
      {"NULL in a subset", rule("p", "a:b 0:b a:a 0:a") + rule("q", "N:b =:a"),
       "p: [a:b n=1 ab] [0:b n=1 0b] [a:a n=1 aa] [0:a n=1 0a]\n"
       "q: [N:b n=2 ab 0b] [=:a n=2 aa 0a]\n"
       "feasible ab 0b aa 0a",
       ""},
      {"every header combination",
       rule("p", "a:a a:b b:a b:b c:a 0:a a:0") + rule("q", "=:X =:c X:= X:X X:a a:X a:= 0:=") +
           rule("r", "=:= X:X"),
       "p: [a:a n=1 aa] [a:b n=1 ab] [b:a n=1 ba] [b:b n=1 bb] [c:a n=1 ca] [0:a n=1 0a] [a:0 n=1 "
       "a0]\n"
       "q: [=:X n=2] [=:c n=0] [X:= n=3] [X:X n=1 bb] [X:a n=2 ba ca] [a:X n=1 ab] [a:= n=3 aa a0]"
       " [0:= n=1 0a]\n"
       "r: [=:= n=7 aa ab ba ca 0a a0] [X:X n=1 bb]\n"
       "feasible aa ab ba bb ca 0a a0",
       ""},
      // Were sizes updated as pairs go, X taking b and c would leave V with
      // two pairs, and V would then take a from Wide.
      {"sizes before any removal decide",
       rule("p", "a:a b:b c:c d:d e:e f:f") + rule("q", "X:X V:V Wide:Wide"),
       "p: [a:a n=1 aa] [b:b n=1 bb] [c:c n=1 cc] [d:d n=1 dd] [e:e n=1 ee] [f:f n=1 ff]\n"
       "q: [X:X n=2 bb cc] [V:V n=4 dd] [Wide:Wide n=3 aa ee ff]\n"
       "feasible aa bb cc dd ee ff",
       ""},
      {"241 order and 242 after them, rule by rule",
       rule("p", "a:a b:b") + rule("q", "=:= =:= =:=") + rule("r", "b:b b:b") + rule("s", "a:a"),
       "p: [a:a n=1 aa] [b:b n=1 bb]\n"
       "q: [=:= n=2 aa bb] [=:= n=2 aa bb] [=:= n=2 aa bb]\n"
       "r: [b:b n=1 bb] [b:b n=1 bb]\n"
       "s: [a:a n=1 aa]\n"
       "feasible aa bb",
       "W241 RULE 2 (q) - a:a specified by both columns 1 (=:=) and 2 (=:=)\n"
       "W241 RULE 2 (q) - b:b specified by both columns 1 (=:=) and 2 (=:=)\n"
       "W241 RULE 2 (q) - a:a specified by both columns 1 (=:=) and 3 (=:=)\n"
       "W241 RULE 2 (q) - b:b specified by both columns 1 (=:=) and 3 (=:=)\n"
       "W241 RULE 2 (q) - a:a specified by both columns 2 (=:=) and 3 (=:=)\n"
       "W241 RULE 2 (q) - b:b specified by both columns 2 (=:=) and 3 (=:=)\n"
       "W241 RULE 3 (r) - b:b specified by both columns 1 (b:b) and 2 (b:b)\n"
       "W242 RULE 3 (r) - a:a not specified by any column\n"
       "W242 RULE 4 (s) - b:b not specified by any column\n"},
      {"no single-symbol column", rule("r", "=:= V:V"), "r: [=:= n=0] [V:V n=0]\nfeasible",
       "W240 No feasible pairs for this set of rules\n"},
      {"no rules", "END\n", "feasible", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoadResult result = load_text(DECLARATIONS + c.rules);
    EXPECT_TRUE(result.loaded);
    // Both texts are compared whole, so an extra warning or a changed order fails as well.
    EXPECT_EQ(expansions(result.rules), c.expansions);
    EXPECT_EQ(result.messages, c.messages);
  }
}

TEST(FeasiblePairs, RunningAgainGivesTheSameResult) {
  testing::LoadResult result =
      load_text(DECLARATIONS + rule("p", "a:a a:b b:a") + rule("q", "a:= =:a X:="));
  // A failed load leaves the rule set empty, with nothing to compute again.
  ASSERT_TRUE(result.loaded);
  const std::string first = dump(result.rules);
  testing::CapturedStream err;
  compute_feasible_pairs(result.rules, err.get());
  // Equal dumps mean that counts, column lists and feasible pairs were replaced, not appended to.
  EXPECT_EQ(dump(result.rules), first);
  // The stream was created after the load, so it holds the warning of the second run alone. Unlike
  // an error, a warning has no empty line after its text.
  EXPECT_EQ(err.contents(),
            "\nWARNING 241:\n    RULE 2 (q) - a:a specified by both columns 1 (a:=) and 2 (=:a)\n");
  // The index counts from 0 in first-mention order: a:a is 0, a:b is 1, b:a is 2.
  EXPECT_EQ(result.rules.find_feasible_pair('a', 'b'), 1);
  EXPECT_EQ(result.rules.find_feasible_pair('b', 'b'), -1);
}

}  // namespace
}  // namespace varno
