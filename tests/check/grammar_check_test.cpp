// Each fixture is a small clean grammar with one fault put in; the check
// must name the file, the line and the fault, and nothing else.
#include "check/grammar_check.h"

#include <gtest/gtest.h>

#include "common/unicode.h"
#include "support/capture.h"

namespace varno {
namespace {

constexpr const char* BASE_RULES =
    "ALPHABET a b k g + z\n"        // 1
    "NULL 0\n"                      // 2
    "ANY @\n"                       // 3
    "BOUNDARY #\n"                  // 4
    "SUBSET V a\n"                  // 5
    "RULE |pairs| 1 7\n"            // 6
    " a b k g + # k\n"              // 7
    " a b k g 0 # g\n"              // 8
    " 1: 1 1 1 1 1 1 1\n"           // 9
    "RULE |k to g before +| 2 3\n"  // 10
    " k + @\n"                      // 11
    " g 0 @\n"                      // 12
    " 1: 2 1 1\n"                   // 13
    " 2. 0 1 0\n"                   // 14
    "RULE |no b after g| 2 3\n"     // 15
    " g b @\n"                      // 16
    " g b @\n"                      // 17
    " 1: 2 1 1\n"                   // 18
    " 2: 2 0 1\n";                  // 19

constexpr const char* BASE_LEXICON =
    "ALTERNATION Suffix SUFFIX\n"  // 1
    "LEXICON INITIAL\n"            // 2
    "bak  Suffix  \"N(bak)\"\n"    // 3
    "ab   #       \"ab\"\n"        // 4
    "LEXICON SUFFIX\n"             // 5
    "0    #       \"\"\n"          // 6
    "+a   #       \"+A\"\n";       // 7

// A default Grammar is the clean one, so a test changes just the member its fault belongs in. DIR
// stands for a folder whose name is known only once check has made it.
struct Grammar {
  std::string rules = BASE_RULES;
  std::string lexicon = BASE_LEXICON;
  std::string control = "\\rules DIR/t.rul\n\\lexicon DIR/t.lex\n\\textin DIR/t.tin\n";
  // Reached through the \textin field of the control file. The marker set here is what makes the
  // gloss "50%" a finding further down.
  std::string text_control = "\\ambig %\n";
  std::string included;  // inc.lex, when not empty
};

struct Outcome {
  // 0 when nothing was found, 1 when there are findings, 2 when the rules or the lexicon could not
  // be loaded.
  int status;
  // Holds the findings, or after a failed load the notes that explain it; the loader's own
  // messages go to `err`.
  std::string out;
  std::string err;
};

// Replaces from left to right and goes on behind each replacement, so a `to` that contains `from`
// is not replaced again. `from` must not be empty: an empty string is found at every position, and
// the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Writes the grammar's files to a fresh folder and checks it; the folder's
// name reads DIR in what the check wrote.
Outcome check(const Grammar& grammar, const CheckRequest& request = {}) {
  testing::TempDir dir;
  const std::string path = dir.path().string();
  dir.write("t.rul", grammar.rules);
  // The lexicon and the control file are the two that name paths, in INCLUDE and in their fields,
  // so DIR is filled in for them only.
  dir.write("t.lex", replace_all(grammar.lexicon, "DIR", path));
  if (!grammar.included.empty()) dir.write("inc.lex", grammar.included);
  dir.write("t.tin", grammar.text_control);
  ProgramState state;
  // The run is given only this path; the rules, the lexicon and the text-input control file are
  // found through the fields of the control file, so their names must agree with those written
  // above.
  state.settings.control_file = dir.write("t.ctl", replace_all(grammar.control, "DIR", path));
  testing::CapturedStream out;
  testing::CapturedStream err;
  const int status = run_grammar_check(state, request, out.get(), err.get());
  // Putting DIR back lets the expected texts stay the same although each call has another folder.
  return {status, replace_all(out.contents(), path, "DIR"),
          replace_all(err.contents(), path, "DIR")};
}

// The ground the other tests stand on: since the base grammar gives no finding, each finding they
// expect comes from what they changed.
TEST(GrammarCheck, CleanGrammarSaysNothing) {
  const Outcome outcome = check(Grammar{});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(GrammarCheck, EachFindingNamesFileLineAndFault) {
  struct Case {
    const char* what;
    std::string rules_added;
    std::string lexicon_added;
    // When empty, the row also expects status 0 instead of 1.
    std::string expected;
    std::string included = "";  // inc.lex, when not empty
  };
  // Many rows reopen SUFFIX or INITIAL so that their entries can be reached, and so they expect
  // the "opened again" warning beside the fault they are about. Other findings rest on the pairs
  // of rule 1: it has +:0 but no other pair for +, so an entry "+" consumes nothing; it has no
  // pair for z; and V holds only a, which never pairs with g, so the column V:g decides nothing.
  const Case cases[] = {
      {"unreachable section and unused alternation", "",
       "ALTERNATION Orphan LOST\n"  // 8
       "LEXICON LOST\n"             // 9
       "bab  #  \"x\"\n",
       "DIR/t.lex:9: warning: section LOST cannot be reached from INITIAL\n"
       "DIR/t.lex:8: warning: alternation Orphan is never used\n"},
      {"alternation naming a section that is not defined or is empty", "",
       "ALTERNATION More SUFFIX SUFIX EMPTY\n"  // 8
       "LEXICON EMPTY\n"                        // 9
       "LEXICON SUFFIX\n"                       // 10
       "+b  More  \"+B\"\n",
       "DIR/t.lex:8: warning: alternation More names section SUFIX, which is not defined\n"
       "DIR/t.lex:8: warning: alternation More names section EMPTY, which has no entries\n"
       "DIR/t.lex:10: warning: LEXICON SUFFIX is opened again; it was opened on line 5\n"},
      {"entry repeated", "",
       "LEXICON INITIAL\n"       // 8
       "ab   #       \"ab\"\n"   // 9: repeats line 4
       "ab   #       \"AB\"\n",  // another gloss: not a repeat
       "DIR/t.lex:8: warning: LEXICON INITIAL is opened again; it was opened on line 2\n"
       "DIR/t.lex:9: warning: entry ab repeats the entry on line 4 (same form, continuation and "
       "gloss)\n"},
      {"cycle of entries that consume nothing", "",
       "ALTERNATION ToA A\n"  // 8
       "ALTERNATION ToB B\n"  // 9
       "LEXICON INITIAL\n"    // 10
       "ba  ToA  \"ba\"\n"    // 11
       "LEXICON A\n"          // 12
       "a   #    \"a\"\n"     // 13
       "+   ToB  \"\"\n"      // 14: + pairs with NULL only
       "LEXICON B\n"          // 15
       "b   #    \"b\"\n"     // 16
       "00  ToA  \"\"\n",     // 17
       "DIR/t.lex:10: warning: LEXICON INITIAL is opened again; it was opened on line 2\n"
       "DIR/t.lex:14: warning: entries that consume no character lead from section A -> B -> A "
       "without end\n"},
      {"glosses that break records", "",
       "LEXICON SUFFIX\n"       // 8
       "+b  #  \"50%\"\n"       // 9
       "+k  #  /two\rlines/\n"  // 10
       "+g  #  /bell\x07/\n",   // 11
       "DIR/t.lex:8: warning: LEXICON SUFFIX is opened again; it was opened on line 5\n"
       "DIR/t.lex:9: warning: the gloss of +b holds the ambiguity marker '%', which makes every "
       "record it lands in unreadable\n"
       "DIR/t.lex:10: warning: the gloss of +k holds a carriage return, which makes every record "
       "it lands in unreadable\n"
       "DIR/t.lex:11: warning: the gloss of +g holds the control character 0x07, which makes "
       "every record it lands in unreadable\n"},
      {"letter without a feasible pair", "",
       "LEXICON SUFFIX\n"   // 8
       "+z  #  \"+Z\"\n"    // 9
       "+zz #  \"+ZZ\"\n",  // 10
       "DIR/t.lex:8: warning: LEXICON SUFFIX is opened again; it was opened on line 5\n"
       "DIR/t.lex:9: warning: the letter 'z' of the form +z is the lexical side of no feasible "
       "pair (2 forms hold it)\n"},
      {"form a rule blocks wherever it stands", "",
       "LEXICON SUFFIX\n"     // 8
       "+agba  #  \"+X\"\n"   // 9
       "+agab  #  \"+Y\"\n",  // 10: fine
       "DIR/t.lex:8: warning: LEXICON SUFFIX is opened again; it was opened on line 5\n"
       "DIR/t.lex:9: warning: rule 3 (no b after g) can never accept the form +agba: it blocks "
       "at 'b' (letter 4) from every state it can reach\n"},
      {"states that cannot be reached or cannot finish",
       "RULE |island| 3 1\n"  // 20
       " @\n"
       " @\n"
       " 1: 1\n"
       " 2: 2\n"            // 24
       " 3. 1\n"            // 25
       "RULE |trap| 2 2\n"  // 26
       " a @\n"
       " a @\n"
       " 1: 2 1\n"
       " 2. 2 2\n",  // 30
       "",
       "DIR/t.rul:24: warning: rule 4 (island): state 2 cannot be reached from state 1\n"
       "DIR/t.rul:25: warning: rule 4 (island): state 3 cannot be reached from state 1\n"
       "DIR/t.rul:30: warning: rule 5 (trap): no final state can be reached from state 2\n"},
      {"column that decides no pair, rule that rejects everything",
       "RULE |empty column| 1 2\n"  // 20
       " @ V\n"
       " @ g\n"
       " 1: 1 1\n"
       "RULE |never| 1 1\n"  // 24
       " @\n"
       " @\n"
       " 1. 1\n",
       "",
       "DIR/t.rul:20: warning: rule 4 (empty column): column 2 (V:g) decides no feasible pair\n"
       "DIR/t.rul:24: warning: rule 5 (never) rejects every pair sequence: no word can get "
       "through it\n"},
      // What stands after END in a file is never read: the first token there
      // is named, once a file; comments and blank lines after END are fine.
      {"only comments and blank lines after END", "END ; the end\n\n; notes\n",
       "END\n   \n; notes\n", ""},
      {"a rule after END in the rules file",
       "END\n"              // 20
       "; the next rule\n"  // 21
       "\n"                 // 22
       "RULE |lost| 1 1\n"  // 23
       " @\n @\n 1: 1\n"
       "END\n",
       "", "DIR/t.rul:23: warning: text after END is never read\n"},
      {"entries after END in the lexicon, END ending the line of a block", "",
       "LEXICON SUFFIX\n"              // 8
       "+b  #  \"+B\"\n"               // 9
       "ALTERNATION Two SUFFIX END\n"  // 10
       "+g  #  \"+G\"\n"               // 11
       "+k  #  \"+K\"\n",
       "DIR/t.lex:10: warning: alternation Two is never used\n"
       "DIR/t.lex:8: warning: LEXICON SUFFIX is opened again; it was opened on line 5\n"
       "DIR/t.lex:11: warning: text after END is never read\n"},
      {"text on the line of END", "END RULE\n", "END LEXICON SUFFIX ; more\n",
       "DIR/t.rul:20: warning: text after END is never read\n"
       "DIR/t.lex:8: warning: text after END is never read\n"},
      {"an entry after END in an included file, and the main file goes on", "",
       "INCLUDE DIR/inc\n"  // 8
       "LEXICON SUFFIX\n"   // 9
       "+b  #  \"+B\"\n"    // 10
       "END\n",
       "DIR/inc.lex:4: warning: text after END is never read\n",
       "LEXICON SUFFIX\n"   // 1
       "+g  #  \"+G\"\n"    // 2
       "END\n"              // 3
       "+k  #  \"+K\"\n"},  // 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each row, so the additions of one row do not reach the next.
    Grammar grammar;
    grammar.rules += c.rules_added;
    grammar.lexicon += c.lexicon_added;
    grammar.included = c.included;
    const Outcome outcome = check(grammar);
    EXPECT_EQ(outcome.out, c.expected);
    // Findings of any kind raise the status to 1, even though they are all warnings.
    EXPECT_EQ(outcome.status, c.expected.empty() ? 0 : 1);
  }
}

// The ambiguity marker is the run's: with \ambig k the form bak and its
// gloss would both break their records.
TEST(GrammarCheck, FormsAndGlossesHoldingTheRunsMarker) {
  Grammar grammar;
  // Takes the place of '%'. Of the base entries only bak holds a k, once in its form and once in
  // its gloss, hence two findings on the same line, the gloss first.
  grammar.text_control = "\\ambig k\n";
  const Outcome outcome = check(grammar);
  EXPECT_EQ(outcome.out,
            "DIR/t.lex:3: warning: the gloss of bak holds the ambiguity marker 'k', which makes "
            "every record it lands in unreadable\n"
            "DIR/t.lex:3: warning: the form bak holds the ambiguity marker 'k', which makes every "
            "record it lands in unreadable\n");
  EXPECT_EQ(outcome.status, 1);
}

// In a UTF-8 run the marker is a whole character: a gloss that holds only
// its last byte ('!' is the low byte of U+2021) is fine, the character
// itself is named as written.
TEST(GrammarCheck, Utf8MarkerIsLookedForWhole) {
  // Ends the test here, since a build without that package cannot make the UTF-8 run checked
  // below.
  if (!unicode_available()) GTEST_SKIP() << "built without " << UNICODE_PACKAGE;
  Grammar grammar;
  grammar.control += "\\encoding UTF-8\n";
  grammar.text_control = "\\ambig \u2021\n";
  grammar.lexicon += "ba   #       \"N(ba)!\"\n";
  Outcome outcome = check(grammar);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 0);

  grammar.lexicon += "bab  #       \"N(bab)\u2021\"\n";
  outcome = check(grammar);
  EXPECT_EQ(outcome.out,
            "DIR/t.lex:9: warning: the gloss of bab holds the ambiguity marker '\u2021', which "
            "makes every record it lands in unreadable\n");
  EXPECT_EQ(outcome.status, 1);
}

// A section may go on in an included file and after an INCLUDE; findings in
// an included file name it.
TEST(GrammarCheck, IncludedFiles) {
  Grammar grammar;
  // Neither the LEXICON INITIAL of the included file nor the LEXICON SUFFIX that follows the
  // INCLUDE is expected as "opened again", unlike a section reopened in a file that includes
  // nothing.
  grammar.lexicon +=
      "INCLUDE DIR/inc\n"  // 8
      "LEXICON SUFFIX\n"   // 9
      "+b  #  \"+B\"\n";
  grammar.included =
      "LEXICON INITIAL\n"  // 1
      "bab  #  \"bab\"\n"  // 2
      "ab   #  \"ab\"\n";  // 3
  const Outcome outcome = check(grammar);
  EXPECT_EQ(outcome.out,
            "DIR/inc.lex:3: warning: entry ab repeats the entry on line 4 of DIR/t.lex (same form, "
            "continuation and gloss)\n");
  EXPECT_EQ(outcome.status, 1);
}

// An unknown field gets a suggestion when a known name is close to it: rulez differs from rules by
// one letter, and ambgi from ambig by a swap. Fields of the other control file are considered too,
// which is how \wfc is recognized and \barchr is led to \barchar.
TEST(GrammarCheck, ControlFileTyposAndRepeats) {
  Grammar grammar;
  // Both misspelled fields are also given correctly, so the grammar still loads and the status is
  // 1, not 2. The file other.rul is never written, so the run also shows that the second \rules is
  // not followed.
  grammar.control =
      "\\co comment fields are never reported\n"  // 1
      "\\rules DIR/t.rul\n"                       // 2
      "\\rulez DIR/other.rul\n"                   // 3
      "\\lexicn DIR/t.lex\n"                      // 4
      "\\lexicon DIR/t.lex\n"                     // 5
      "\\encoding utf-8\n"                        // 6
      "\\textin DIR/t.tin\n"                      // 7
      "\\rules DIR/other.rul\n"                   // 8
      "\\wfc -\n"                                 // 9
      "\\barchr |\n";                             // 10
  grammar.text_control =
      "\\ambig %\n"  // 1
      "\\ambgi #\n"  // 2
      "\\ambig #\n"  // 3
      "\\wfcc -\n";  // 4
  const Outcome outcome = check(grammar);
  // The findings of the main control file come first, then those of the text-input control file,
  // each group in line order.
  EXPECT_EQ(outcome.out,
            "DIR/t.ctl:3: warning: unknown field \\rulez is passed over; is it \\rules?\n"
            "DIR/t.ctl:4: warning: unknown field \\lexicn is passed over; is it \\lexicon?\n"
            "DIR/t.ctl:8: warning: \\rules is given again; only the one on line 2 counts\n"
            "DIR/t.ctl:9: warning: \\wfc is a field of the text-input control file; here it is "
            "passed over\n"
            "DIR/t.ctl:10: warning: unknown field \\barchr is passed over; is it \\barchar (a "
            "field of the text-input control file)?\n"
            "DIR/t.tin:2: warning: unknown field \\ambgi is passed over; is it \\ambig?\n"
            "DIR/t.tin:3: warning: \\ambig is given again; only the one on line 1 counts\n"
            "DIR/t.tin:4: warning: unknown field \\wfcc is passed over; is it \\wfc?\n");
  EXPECT_EQ(outcome.status, 1);
}

// When loading fails, the loader's message goes to the error stream and the check adds a note that
// points to the likely cause. The two can name quite different things, as the rows show.
TEST(GrammarCheck, LoadFailuresGetNotesOfDiagnosis) {
  struct Case {
    const char* what;
    std::string rules;
    std::string lexicon;
    std::string message;   // part of what the loader wrote
    std::string expected;  // the notes
  };
  std::string long_row = BASE_RULES;
  long_row.replace(long_row.rfind(" 2: 2 0 1\n"), 10, " 2: 2 0 1 1\n");
  std::string few_columns = BASE_RULES;
  // The first match is the header of rule 2, since rule 1 has "| 1 7". With four columns declared,
  // k + @ g are taken as the lexical characters and 0 @ 1: as the start of the surface ones, so
  // the loader stumbles over "1:" although the mistake is in the header.
  few_columns.replace(few_columns.find("| 2 3\n"), 6, "| 2 4\n");
  std::string late_alternation = BASE_LEXICON;
  late_alternation.erase(0, late_alternation.find('\n') + 1);
  late_alternation += "ALTERNATION Suffix SUFFIX\n";  // 7
  const Case cases[] = {
      {"a state row one entry too long", long_row, BASE_LEXICON, "Invalid keyword: 1",
       "DIR/t.rul:19: note: row 2 of rule 3 (no b after g) has 4 entries for its 3 columns\n"},
      {"a wrong column count", few_columns, BASE_LEXICON, "Surface character not in alphabet: 1:",
       "DIR/t.rul:10: note: rule 2 (k to g before +) is declared with 4 columns, but its headers "
       "and rows have 3 each\n"},
      {"an alternation declared after its first use", BASE_RULES, late_alternation,
       "Invalid continuation class Suffix for bak",
       "DIR/t.lex:7: note: ALTERNATION Suffix is declared here, after its use on line 2 of "
       "DIR/t.lex; declare alternations before the entries that use them\n"},
      {"a byte-order mark", "\xEF\xBB\xBF" + std::string(BASE_RULES), BASE_LEXICON,
       "Expected ALPHABET keyword",
       "DIR/t.rul:1: note: the file starts with a byte-order mark (EF BB BF), which is read as "
       "part of its first word; save it without one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Grammar grammar;
    grammar.rules = c.rules;
    grammar.lexicon = c.lexicon;
    const Outcome outcome = check(grammar);
    EXPECT_EQ(outcome.status, 2);
    // Only a part is looked for, as the loader may write more around it. The full text is printed
    // if the part is missing.
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, c.expected);
  }
}

}  // namespace
}  // namespace varno
