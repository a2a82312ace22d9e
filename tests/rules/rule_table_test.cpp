/*
 * Tests how a RULE section becomes a state table: a delimited name, the row and column counts, the
 * lexical and surface headers, then one numbered row per state. The section tests append rules to
 * the same five declaration lines, load the text and compare the compact messages or the dump of
 * the rule set. Number conversion is tested directly, and the last test loads a rule with a huge
 * declared size in a child process with little memory.
 */
#include "rules/rule_table.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstdlib>

#include "common/messages.h"
#include "rules/load_helpers.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::dump;
using testing::load_text;

// Five lines of declarations, so a RULE keyword after them is on line 6.
const std::string DECLARATIONS = "ALPHABET y i + a b\nNULL 0\nANY =\nBOUNDARY #\nSUBSET V a i\n";
const std::string RULE_1 = "RULE |one| 1 1 a a 1: 1\n";  // on line 6

TEST(ReadRule, Errors) {
  struct Case {
    const char* name;
    std::string rule;  // from line 6 on
    std::string messages;
  };
  // Row and column counts up to 32767 are accepted. A word converts to 0 and so fails like 0
  // itself, and the message shows the token as written, not the converted value. 4294967297 is
  // 2^32 + 1 and would pass as 1 if only its low 32 bits were kept.
  const Case cases[] = {
      {"end after RULE", "RULE", "E201@7 Unexpected end of rules file: reading RULE\n"},
      {"end while looking for the name", "RULE\n\n; c\n",
       "E201@9 Unexpected end of rules file: reading RULE\n"},
      {"end in the counts", "RULE |r| 2", "E201@7 Unexpected end of rules file: reading RULE\n"},
      {"end in the headers", "RULE |r| 1 2 a a a",
       "E201@7 Unexpected end of rules file: reading RULE\n"},
      {"end before the indicator", "RULE |r| 1 1 a a\n1",
       "E201@8 Unexpected end of rules file: reading RULE\n"},
      {"end in a row", "RULE |r| 2 1 a a\n1: 1\n2.",
       "E201@9 Unexpected end of rules file: reading RULE\n"},

      {"no rows", "RULE |r|\n 0 1", "E231@7 Invalid number of rows: 0\n"},
      {"rows not a number", "RULE |r| x 1", "E231@6 Invalid number of rows: x\n"},
      {"rows negative", "RULE |r| -1 1", "E231@6 Invalid number of rows: -1\n"},
      {"rows too many", "RULE |r| 32768 1", "E231@6 Invalid number of rows: 32768\n"},
      {"rows beyond an int", "RULE |r| 99999999999 1",
       "E231@6 Invalid number of rows: 99999999999\n"},
      {"rows wrapping to one", "RULE |r| 4294967297 1",
       "E231@6 Invalid number of rows: 4294967297\n"},
      {"no columns", "RULE |r| 1 0", "E232@6 Invalid number of columns: 0\n"},
      {"columns below an int", "RULE |r| 1 -99999999999",
       "E232@6 Invalid number of columns: -99999999999\n"},
      {"columns too many", "RULE |r| 1 40000", "E232@6 Invalid number of columns: 40000\n"},

      {"lexical two letters", "RULE |r| 1 2\n a ab",
       "E236@7 Lexical character not in alphabet: ab\n"},
      {"lexical undeclared", "RULE |r| 1 1 d", "E236@6 Lexical character not in alphabet: d\n"},
      {"surface undeclared", "RULE |r| 1 2 a V\n a v",
       "E237@7 Surface character not in alphabet: v\n"},

      // Placed one line above the last surface header token; numbered from 1.
      {"239", RULE_1 + "RULE |r| 1 2\n y #\n i a\n",
       "E239@8 Rule number 2, column 2 pairs a BOUNDARY symbol with something else: #:a\n"},
      {"239 on the surface side", RULE_1 + "RULE |r| 1 1 V\n\n #\n",
       "E239@8 Rule number 2, column 1 pairs a BOUNDARY symbol with something else: V:#\n"},
      {"243", "RULE |r| 1 3 a 0 # a 0 #",
       "E243@5 Rule number 1, column 2 pairs two NULL symbols: 0:0\n"},
      {"checked left to right", "RULE |r| 1 2 0 # 0 a",
       "E243@5 Rule number 1, column 1 pairs two NULL symbols: 0:0\n"},

      {"rows out of order", "RULE |r| 2 1 a a\n2: 1\n1: 1", "E233@7 Invalid state number: 2:\n"},
      {"row number missing", "RULE |r| 1 1 a a\n: 1", "E233@7 Invalid state number: :\n"},
      // The 2 of "1:2" is lost, so the next row's number is the third entry.
      {"indicator glued to an entry", "RULE |r| 2 3 y + =\n i 0 =\n1:2 0 1\n2. 0 1 0\n",
       "E233@9 Invalid state number: 0\n"},
      {"bad indicator", "RULE |r| 1 1 a a\n1x 1",
       "E234@7 Expected final (:) or nonfinal (.) state indicator: x\n"},
      {"bad indicator token", "RULE |r| 1 1 a a\n1 - 1",
       "E234@7 Expected final (:) or nonfinal (.) state indicator: -\n"},
      {"signed state number", "RULE |r| 1 1 a a\n+1: 1",
       "E234@7 Expected final (:) or nonfinal (.) state indicator: +\n"},
      {"entry above the states", "RULE |r| 2 1 a a\n1: 2\n2: 3",
       "E235@8 State table entry out of range: 3\n"},
      {"entry beyond an int", "RULE |r| 2 1 a a\n1: 99999999999",
       "E235@7 State table entry out of range: 99999999999\n"},
      {"entry with a sign", "RULE |r| 2 1 a a\n1: +1",
       "E238@7 Nonnumeric character in state table: +\n"},
      {"entry not a number", "RULE |r| 2 1 a a\n1: x",
       "E238@7 Nonnumeric character in state table: x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoadResult result = load_text(DECLARATIONS + c.rule);
    EXPECT_EQ(result.messages, c.messages);
    EXPECT_FALSE(result.loaded);
    // The set must be empty even where a sound rule came first, as RULE_1 does in the cases for
    // 239: one bad rule discards those before it.
    EXPECT_TRUE(result.rules.rules.empty());
  }
}

TEST(ReadRule, TableIsRead) {
  const testing::LoadResult result = load_text(DECLARATIONS +
                                               "RULE |y to i before +| 2 3\n"
                                               "   y  +  =\n"
                                               "   i  0  =\n"
                                               "   1: 2  0  1\n"
                                               "   2. 0  1  0\n");
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.messages, "");
  // The numbers after a header are the kinds of its two symbols: 1 for a letter, 4 for NULL and 8
  // for ANY. The column =:= counts two pairs but lists none, because y:i and +:0 have columns of
  // their own that match one pair each.
  EXPECT_EQ(dump(result.rules),
            "alphabet yi+ab 0 = #\n"
            "subset V ai\n"
            "rule [y to i before +] 2x3\n"
            "  y:i 1/1 n=1 y:i\n"
            "  +:0 1/4 n=1 +:0\n"
            "  =:= 8/8 n=2\n"
            "  1: 2 0 1\n"
            "  2. 0 1 0\n"
            "feasible y:i +:0\n");
  const Rule& rule = result.rules.rules[0];
  // The table is one flat sequence of 2 rows times 3 columns.
  EXPECT_EQ(rule.next_states.size(), 6u);
  EXPECT_TRUE(rule.is_final(1));
  EXPECT_FALSE(rule.is_final(2));
  // States count from 1 and columns from 0. In the row "2. 0 1 0" only the middle entry is 1, and
  // the entry above it is 0, so a row or column off by one would show.
  EXPECT_EQ(rule.next_state(2, 1), 1);
}

// Each variant must read exactly like the plain rule written one row a line.
TEST(ReadRule, LayoutVariantsReadAlike) {
  const std::string plain = "RULE |r s| 2 2\ny a\ni a\n1: 2 0\n2. 2 1\n";
  const std::string expected = dump(load_text(DECLARATIONS + plain).rules);
  // If the plain rule failed to load, its dump would be that of an empty set, and variants failing
  // in the same way would match it.
  ASSERT_NE(expected.find("rule [r s] 2x2"), std::string::npos);
  // Once the name is read, line ends count as blanks, and a comment may follow an indicator
  // directly. A number stops at its first other character, so 2x and 2abc read as 2, 01 as 1 and
  // 00 as 0. Text glued to an indicator, as in 2.x, is dropped, and so is anything after END.
  const std::string variants[] = {
      "RULE\n\n; a comment\n   |r s| 2 2\ny a\ni a\n1: 2 0\n2. 2 1\n",
      "RULE |r s|2\n2 y\na i a 1:\n2\n0 2.\n2 1",
      "RULE \t |r s| 2 2 y a i a 1 : 2 0 2 . 2 1 END garbage",
      "RULE |r s| 2 2 y a i a 1:; comment\n 2 0 2.x 2 1",
      "RULE |r s| 2 2 y a i a 1: 2x 0 2. 2abc 1",
      "RULE |r s| 2 2 y a i a 01: 2 00 2. 2 1",
  };
  for (const std::string& variant : variants) {
    SCOPED_TRACE(variant);
    const testing::LoadResult result = load_text(DECLARATIONS + variant);
    EXPECT_EQ(result.messages, "");
    EXPECT_EQ(dump(result.rules), expected);
  }
}

// The first character of the name token is the delimiter, and the name ends where the same
// character comes again; in xnamex it is x.
TEST(ReadRule, Names) {
  struct Case {
    std::string rule;
    std::string name;
    std::string messages;
  };
  // Without a closing delimiter the rest of the line becomes the name, with warning 230, and the
  // counts are read from the next line. That is why these texts write 1 1 there, even after a RULE
  // line that already holds 1 1.
  const Case cases[] = {
      {"RULE || 1 1 a a 1: 1", "", ""},
      {"RULE \"a|b\" 1 1 a a 1: 1", "a|b", ""},
      {"RULE xnamex 1 1 a a 1: 1", "name", ""},
      {"RULE |no close 1 1\n1 1 a a 1: 1", "no close 1 1",
       "W230@6 Missing closing delimiter for the name of a rule: |no close 1 1\n"},
      // The comment cuts the line before the closing delimiter.
      {"RULE |a;b| 1 1\n1 1 a a 1: 1", "a",
       "W230@6 Missing closing delimiter for the name of a rule: |a\n"},
      {"RULE\n  |\n1 1 a a 1: 1", "",
       "W230@7 Missing closing delimiter for the name of a rule: |\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const testing::LoadResult result = load_text(DECLARATIONS + c.rule);
    EXPECT_EQ(result.messages, c.messages);
    // Element 0 is read next, so a load without a rule must stop the test here.
    ASSERT_EQ(result.rules.rules.size(), 1u);
    EXPECT_EQ(result.rules.rules[0].name, c.name);
  }
}

// Reads an optional sign and the leading digits, and gives 0 when there are none. Beyond the range
// of int the result stays at INT_MAX or INT_MIN instead of wrapping, so a range check made on it
// afterwards still rejects the number.
TEST(ConvertNumber, LikeTheLibraryButSaturating) {
  struct Case {
    const char* token;
    int value;
  };
  const Case cases[] = {
      {"12", 12},
      {"12x", 12},
      {"+7", 7},
      {"-7", -7},
      {"x", 0},
      {"", 0},
      {"-", 0},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"99999999999999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(convert_number(c.token), c.value);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of addresses for its shadow memory, which does not fit
// under a limit of 512 MB.
#define VARNO_ADDRESS_LIMIT_WORKS 0
#else
#define VARNO_ADDRESS_LIMIT_WORKS 1
#endif

// Loads `text` in at most 512 MB of address space and ends the process with
// status 0 when the load failed with message 201 inside a rule.
[[noreturn]] void load_in_little_memory(const std::string& text) {
  // Installed before the limit, so that it is in place for the allocations made under it.
  install_out_of_memory_handler();
  // Soft and hard limit are both 512 * 2^20 = 536870912 bytes. They hold for the rest of the
  // process, so this function must run in a child process.
  const rlimit limit{512u << 20, 512u << 20};
  setrlimit(RLIMIT_AS, &limit);
  const testing::LoadResult result = load_text(text);
  const bool failed_with_201 =
      !result.loaded && result.messages.find("E201@4 Unexpected end of rules file: reading RULE") !=
                            std::string::npos;
  std::exit(failed_with_201 ? 0 : 1);
}

// Guards against reserving the declared table before its rows arrive: a
// short file declaring 32767 x 32767 must fail with 201 in little memory.
TEST(ReadRuleDeathTest, DeclaredSizeReservesNothing) {
  // Tested at run time and not with #if, so the function above stays in use in a sanitizer build
  // too.
  if (!VARNO_ADDRESS_LIMIT_WORKS) GTEST_SKIP() << "address-space limits break the sanitizer";
  // 32767 x 32767 is 1073676289 entries, so even at one byte each the full table would need about
  // twice the limit. EXPECT_EXIT runs the load in a child process, which keeps the limit and the
  // exit away from the other tests.
  EXPECT_EXIT(load_in_little_memory("ALPHABET a\nBOUNDARY #\nRULE |r| 32767 32767 a\n"),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varno
