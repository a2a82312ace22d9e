/*
 * Tests the loading of whole rules files: the declarations, the messages with their line numbers,
 * and what the rule set holds afterwards. Tables of cases pair a text with its compact messages,
 * and those messages also decide whether the load must succeed. Other tests call load_rules
 * directly, to see the exact output bytes or to load into a rule set that already has content. The
 * last test feeds in cut and altered copies of a full file. A failure inside the file must leave
 * the rule set empty, while a file that cannot be opened must leave it untouched.
 */
#include "rules/rules_loader.h"

#include <gtest/gtest.h>

#include "common/file_system.h"
#include "common/token_reader.h"
#include "rules/load_helpers.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::dump;
using testing::load_text;

// The messages are in the compact form made by load_text.
struct Case {
  const char* name;
  std::string text;
  std::string messages;
};

// In the compact form each message starts its line with E or W, so an error is an E at the very
// start or right after a line feed. A capital E inside a text, as in "Expected", does not count.
bool has_error(const std::string& messages) {
  return messages.rfind('E', 0) == 0 || messages.find("\nE") != std::string::npos;
}

// Runs each case; a case whose messages hold an error must fail and leave the
// rule set empty, any other must succeed.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoadResult result = load_text(c.text);
    EXPECT_EQ(result.messages, c.messages);
    // The outcome follows from the message list: W205 alone means loaded, while W227, W228 and
    // E229 together mean failed because of the last one.
    EXPECT_EQ(result.loaded, !has_error(c.messages));
    if (has_error(c.messages)) {
      // Compared with a default-constructed set, so that declarations read before the error, such
      // as the alphabet, must be gone as well.
      EXPECT_EQ(dump(result.rules), dump(RuleSet{}));
    }
  }
}

TEST(LoadRules, DeclarationErrors) {
  run_cases({
      {"empty file", "", "E201@1 Unexpected end of rules file: nothing in file\n"},
      {"only comments", "; a comment\n  ;another\n",
       "E201@3 Unexpected end of rules file: nothing in file\n"},
      {"no ALPHABET", "\nalphabet a\n", "E202@2 Expected ALPHABET keyword\n"},
      {"alphabet runs to the end", "ALPHABET a b",
       "E201@2 Unexpected end of rules file: reading ALPHABET characters\n"},
      {"empty alphabet", "ALPHABET\nEND\n", "E203@2 Alphabet contains no members\n"},

      {"NULL at end", "ALPHABET a\nNULL",
       "E201@3 Unexpected end of rules file: reading NULL symbol\n"},
      {"ANY at end", "ALPHABET a\nANY\n",
       "E201@3 Unexpected end of rules file: reading ANY symbol\n"},
      {"BOUNDARY at end", "ALPHABET a\nBOUNDARY\n\n",
       "E201@4 Unexpected end of rules file: reading BOUNDARY symbol\n"},

      // Special-symbol errors are placed on the keyword's line.
      {"206", "ALPHABET a\nNULL\nEND", "E206@2 No value given for NULL keyword\n"},
      {"207", "ALPHABET a\nNULL\n a",
       "E207@2 Value given for NULL symbol was already declared as alphabetic: a\n"},
      {"208", "ALPHABET a\nNULL 0\nNULL\n1", "E208@3 The NULL symbol has already been defined\n"},
      {"209", "ALPHABET a\nANY =\nNULL =",
       "E209@3 Value given for NULL symbol was already declared for ANY\n"},
      {"210", "ALPHABET a\nBOUNDARY #\nNULL #",
       "E210@3 Value given for NULL symbol was already declared for BOUNDARY\n"},
      {"211", "ALPHABET a\nANY\nSUBSET", "E211@2 No value given for ANY keyword\n"},
      {"212", "ALPHABET a\nANY a",
       "E212@2 Value given for ANY symbol was already declared as alphabetic: a\n"},
      {"213", "ALPHABET a\nANY =\nANY -", "E213@3 The ANY symbol has already been defined\n"},
      {"214", "ALPHABET a\nNULL 0\nANY 0",
       "E214@3 Value given for ANY symbol was already declared for NULL\n"},
      {"215", "ALPHABET a\nBOUNDARY #\nANY #",
       "E215@3 Value given for ANY symbol was already declared for BOUNDARY\n"},
      {"216", "ALPHABET a\nBOUNDARY\nRULE", "E216@2 No value given for BOUNDARY keyword\n"},
      {"217", "ALPHABET a\xe9\nBOUNDARY \xe9",
       "E217@2 Value given for BOUNDARY symbol was already declared as alphabetic: \xe9\n"},
      {"218", "ALPHABET a\nBOUNDARY #\nBOUNDARY +",
       "E218@3 The BOUNDARY symbol has already been defined\n"},
      {"219", "ALPHABET a\nNULL 0\nBOUNDARY 0",
       "E219@3 Value given for BOUNDARY symbol was already declared for NULL\n"},
      {"220", "ALPHABET a\nANY =\nBOUNDARY =",
       "E220@3 Value given for BOUNDARY symbol was already declared for ANY\n"},
      {"209 before 210", "ALPHABET a\nANY =\nBOUNDARY #\nNULL =",
       "E209@4 Value given for NULL symbol was already declared for ANY\n"},

      {"subset name at end", "ALPHABET a\nSUBSET\n",
       "E201@3 Unexpected end of rules file: reading SUBSET name\n"},
      {"subset members at end", "ALPHABET a\nSUBSET V a\n\n",
       "E201@4 Unexpected end of rules file: reading SUBSET characters\n"},
      // Subset errors are placed on the keyword's line too, however many
      // lines the members take.
      {"221", "ALPHABET a\nSUBSET\nEND", "E221@2 Subset name not given\n"},
      {"222 alphabetic", "ALPHABET a\nSUBSET\na a\nEND", "E222@2 Subset name a is not unique\n"},
      {"222 ANY declared first", "ALPHABET a\nANY =\nSUBSET = a\nEND",
       "E222@3 Subset name = is not unique\n"},
      {"222 NULL declared first", "ALPHABET a\nNULL 0\nSUBSET 0 a\nEND",
       "E222@3 Subset name 0 is not unique\n"},
      {"222 BOUNDARY declared first", "ALPHABET a\nBOUNDARY #\nSUBSET # a\nEND",
       "E222@3 Subset name # is not unique\n"},
      {"222 repeated name", "ALPHABET a b\nSUBSET V a\nSUBSET V b\nEND",
       "E222@3 Subset name V is not unique\n"},
      {"223", "ALPHABET a\nSUBSET V\nEND", "E223@2 Subset V contains no members\n"},
      {"224 on the keyword line", "ALPHABET a b\nSUBSET V a\n b\n x\nEND",
       "E224@2 Subset V contains a nonalphabetic character: x\n"},
      {"224 NULL declared later", "ALPHABET a\nSUBSET V a0\nNULL 0\nEND",
       "E224@2 Subset V contains a nonalphabetic character: 0\n"},

      {"second ALPHABET", "ALPHABET a\nBOUNDARY #\nALPHABET b\n",
       "E226@3 Invalid keyword: ALPHABET\n"},
      {"rest after a special symbol", "ALPHABET a\nBOUNDARY # x\n", "E226@2 Invalid keyword: x\n"},
      {"no special symbols", "ALPHABET a\nEND\n",
       "W227 ANY symbol not defined\nW228 NULL symbol not defined\nE229 BOUNDARY symbol not "
       "defined\n"},
  });
}

TEST(LoadRules, WarningsDoNotStopTheLoad) {
  run_cases({
      {"205 on the repeat's line", "ALPHABET a b\n  a\nNULL 0\nANY =\nBOUNDARY #\n",
       "W205@2 Character is already in the alphabet: a\n"},
      {"225", "ALPHABET a b\nNULL 0\nANY =\nBOUNDARY #\nSUBSET V\na\n b0 a\nEND",
       "W225@5 Subset V already contains a\n"},
      {"227 and 228 without place", "ALPHABET a\nBOUNDARY #\n",
       "W227 ANY symbol not defined\nW228 NULL symbol not defined\n"},
  });
}

TEST(LoadRules, DeclarationsAreRead) {
  const testing::LoadResult result = load_text(
      "; a comment line\n"
      "ALPHABET ab a c\n"
      "  \xe9\xff\n"
      "NULL 0xy   ; only the first character counts\n"
      "SUBSET = a b\n"  // ANY is declared after it, so the name is free
      "ANY =\n"
      "BOUNDARY #\n"
      "SUBSET Vowels a\xe9 0\n"
      "RULE |r| 1 2 a = a \xe9 1: 1 1\n"  // the symbol = wins over the subset =
      "END\n"
      "anything at all, never read: ALPHABET\n");
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.messages, "W205@2 Character is already in the alphabet: a\n");
  // The header = has kind 8, ANY. Its column counts 0 pairs, because a:a is the only feasible pair
  // and its surface symbol is not \xe9. The literal is split after \xe9 because a hex escape takes
  // in all hex digits that follow, so a 0 right behind it would become part of the escape.
  EXPECT_EQ(dump(result.rules),
            "alphabet abc\xe9\xff 0 = #\n"
            "subset = ab\n"
            "subset Vowels a\xe9"
            "0\n"
            "rule [r] 1x2\n"
            "  a:a 1/1 n=1 a:a\n"
            "  =:\xe9 8/1 n=0\n"
            "  1: 1 1\n"
            "feasible a:a\n");
}

TEST(LoadRules, EndOfFileClosesLikeEnd) {
  // A file that ends inside the members of a subset gives error 201, so the text without END adds
  // a complete rule. Its end of file falls after the last table entry, where END could stand.
  const std::string body = "ALPHABET a\nNULL 0\nANY =\nBOUNDARY #\nSUBSET V a";
  const testing::LoadResult with_end = load_text(body + "\nEND\n");
  const testing::LoadResult without_end = load_text(body + "\nRULE |r| 1 1 a a 1: 1");
  EXPECT_TRUE(with_end.loaded);
  EXPECT_TRUE(without_end.loaded);
  EXPECT_EQ(with_end.messages, "");
  EXPECT_EQ(without_end.messages, "");
  EXPECT_EQ(without_end.rules.rules.size(), 1u);
}

TEST(LoadRules, LongSubsetNameIsCut) {
  // 3 * 2^20 = 3145728 bytes, still below MAX_LINE_BYTES, so the length of the line itself is no
  // error.
  const std::string name(3u << 20, 'N');  // a line of megabytes
  const testing::LoadResult result =
      load_text("ALPHABET a\nNULL 0\nANY =\nBOUNDARY #\nSUBSET " + name + " a\nSUBSET " +
                name.substr(0, 255) + "X a\nEND\n");
  // The second name, cut to 255 bytes, is the first one again.
  EXPECT_EQ(result.messages, "E222@6 Subset name " + name.substr(0, 255) + " is not unique\n");
}

TEST(LoadRules, MessageBytesAndLoadingLine) {
  MemoryFileSystem files;
  const std::string file = "x.rul";
  files.add_file(file, "ALPHABET a\nBOUNDARY #\nANY #\n");
  testing::CapturedStream err;
  RuleSet rules;
  EXPECT_FALSE(load_rules(files, file, rules, ';', err.get()));
  // load_text reshapes the output, so load_rules is called directly here to fix its exact bytes:
  // the loading line, an empty line, the number with its place, the text indented by four blanks,
  // and a closing empty line.
  EXPECT_EQ(err.contents(),
            "Rules being loaded from " + file + "\n\nERROR 215 on line 3 of " + file +
                ":\n    Value given for ANY symbol was already declared for BOUNDARY\n\n");
}

// A missing file, a folder and a device.
TEST(LoadRules, UnopenableFileLeavesTheRuleSetAlone) {
  MemoryFileSystem files;
  files.add_folder("dir");
  files.add_device("zero");
  for (const std::string file : {"absent.rul", "dir", "zero"}) {
    SCOPED_TRACE(file);
    testing::CapturedStream err;
    RuleSet rules;
    // A marker that must survive. An error inside a file empties the set, but a file that cannot
    // be opened fails before anything is replaced.
    rules.alphabet = U"kept";
    EXPECT_FALSE(load_rules(files, file, rules, ';', err.get()));
    // No loading line comes before this error, and the file is named in the text instead of after
    // the number.
    EXPECT_EQ(err.contents(), "\nERROR 200:\n    Rules file could not be opened: " + file + "\n\n");
    EXPECT_EQ(rules.alphabet, U"kept");
  }
}

TEST(LoadRules, ALoadReplacesWhatWasThere) {
  // This set has a subset and a different BOUNDARY, and the second file declares no subset.
  // Anything carried over, such as x and y, V or #, would therefore show in the final dump.
  testing::LoadResult first =
      load_text("ALPHABET xy\nNULL 0\nANY =\nBOUNDARY #\nSUBSET V x\nEND\n");
  ASSERT_TRUE(first.loaded);
  MemoryFileSystem files;
  files.add_file("b.rul", "ALPHABET a\nNULL 0\nANY =\nBOUNDARY +\n");
  testing::CapturedStream err;
  EXPECT_TRUE(load_rules(files, "b.rul", first.rules, ';', err.get()));
  EXPECT_EQ(dump(first.rules), "alphabet a 0 = +\nfeasible\n");
}

// A line longer than MAX_LINE_BYTES ends the load with ERROR 244 on that
// line, wherever it stands: in a section, in a rule, or where the end of the
// file would end the load well. A line of exactly that length is read.
TEST(LoadRules, LineLongerThanTheBoundFailsTheLoad) {
  const std::string head = "ALPHABET a\nNULL 0\nANY =\nBOUNDARY #\n";
  const std::string too_long(MAX_LINE_BYTES + 1, 'a');
  // The number is spelled out, so a change of MAX_LINE_BYTES needs a change here and in the rule
  // case below.
  const std::string error = "E244@5 Line longer than 16777216 bytes\n";
  // The comment case swaps the first a for a semicolon and so keeps the length at one byte over
  // the bound. It shows that the bound applies to the whole line, comment included.
  run_cases({
      {"after the declarations", head + too_long + "\n", error},
      {"without a line feed, in a comment", head + ";" + too_long.substr(1), error},
      {"in the alphabet", "ALPHABET a\n\n\n\n" + too_long, error},
      {"in a rule", head + "RULE \"r\" 1 1\n" + too_long,
       "E244@6 Line longer than 16777216 bytes\n"},
  });
  // The line feed is not part of the length, so this line holds exactly MAX_LINE_BYTES blanks.
  const testing::LoadResult longest = load_text(head + std::string(MAX_LINE_BYTES, ' ') + "\n");
  EXPECT_TRUE(longest.loaded);
  EXPECT_EQ(longest.messages, "");
}

TEST(LoadRules, CommentCharacterIsTheCallers) {
  // With # as the comment character, the first line is cut before "# c d" and the semicolon is an
  // ordinary letter. BOUNDARY is + because a # there would start a comment and leave the keyword
  // without its value.
  const testing::LoadResult result =
      load_text("ALPHABET a;b # c d\nNULL 0\nANY =\nBOUNDARY +\n", '#');
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.rules.alphabet, U"a;b");
}

// Guards the reader against broken files: every prefix of a full rules file
// and byte-mutated copies of it (NUL, high bytes, line ends) either load or
// fail with an error that leaves the rule set empty.
TEST(LoadRules, BrokenFilesLoadOrFailCleanly) {
  // Holds every kind of declaration, two name delimiters, both state indicators, and headers with
  // a subset, ANY, NULL and BOUNDARY, so cuts and changed bytes can hit each of them.
  const std::string full =
      "ALPHABET a b c \xe9\nNULL 0\nANY =\nBOUNDARY #\nSUBSET V a \xe9 0\n"
      "RULE |first| 2 4\n a V = #\n a = = #\n 1: 2 1 1 1\n 2. 0 2 1 0\n"
      "RULE\n\"second\" 1 2 0 c\n b c 1: 1 1\nEND\n";
  std::vector<std::string> inputs;
  // The upper bound is inclusive: the prefixes run from the empty text to the full one.
  for (std::size_t n = 0; n <= full.size(); ++n) inputs.push_back(full.substr(0, n));
  const char replacements[] = {'\0', '\n', ' ', ':', '\x80', '\xff', '9', '|'};
  // A fixed seed gives the same 400 copies in each run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int i = 0; i < 400; ++i) {
    std::string copy = full;
    for (int j = 0; j < 3; ++j) {
      // A linear congruential generator, whose unsigned arithmetic may wrap freely. Its low bits
      // repeat after short periods, so the position and the replacement are taken from higher
      // ones.
      seed = seed * 1103515245u + 12345u;
      // Each replacement is one char, so sizeof is their number. Rounds can hit the same position,
      // so a copy has at most three changed bytes.
      copy[(seed >> 8) % copy.size()] = replacements[(seed >> 20) % sizeof replacements];
    }
    inputs.push_back(copy);
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const testing::LoadResult result = load_text(input);
    if (result.loaded) {
      // Zero stands for an undeclared symbol, and a missing BOUNDARY is error 229, so a loaded set
      // must have one.
      EXPECT_NE(result.rules.boundary_symbol, 0);
      EXPECT_FALSE(has_error(result.messages));
    } else {
      // A failure must also report an error; the numbers used in these tests all begin with 2.
      EXPECT_NE(result.raw.find("\nERROR 2"), std::string::npos);
      EXPECT_EQ(dump(result.rules), dump(RuleSet{}));
    }
    // The mark appears when the output departs from the known message layout, for example in a
    // message that breaks off.
    EXPECT_EQ(result.messages.find("[unparsed]"), std::string::npos);
  }
  // The loop accepts either outcome for each input, so this confirms that the unchanged text does
  // load.
  EXPECT_TRUE(load_text(full).loaded);
}

}  // namespace
}  // namespace varno
