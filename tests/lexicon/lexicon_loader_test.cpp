#include "lexicon/lexicon_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/token_reader.h"
#include "lexicon/tree_dump.h"
#include "support/capture.h"

namespace varno {
namespace {

// Letters a-z, NULL '0', BOUNDARY '#', and one letter from 128 up.
Language test_language() {
  Language language;
  language.rules.alphabet = U"abcdefghijklmnopqrstuvwxyz\xe9";
  language.rules.null_symbol = '0';
  language.rules.any_symbol = '@';
  language.rules.boundary_symbol = '#';
  return language;
}

// Lexicon files in memory, named as the INCLUDE lines and the messages name
// them.
struct Fixture {
  MemoryFileSystem files;
  Language language = test_language();
  std::string messages;

  void write(const std::string& name, const std::string& text) { files.add_file(name, text); }
  int load(const std::string& name = "main.lex", int comment_char = ';') {
    testing::CapturedStream err;
    const int status = load_lexicon(files, name, language, comment_char, err.get());
    messages = err.contents();
    return status;
  }
};

std::string entry_text(const Lexicon& lexicon, std::int32_t head) {
  std::string out;
  for (std::int32_t e = head; e != NO_ENTRY; e = lexicon.entries[e].next_same_form) {
    const LexiconEntry& entry = lexicon.entries[e];
    if (!out.empty()) out += ",";
    out += entry.gloss + ">";
    out +=
        entry.continuation == NO_ALTERNATION ? "#" : lexicon.alternations[entry.continuation].name;
  }
  return out;
}

// Alternations as "name:member member", then sections as "name=tree", each
// on its own line, with "*" before the initial section.
std::string dump_lexicon(const Lexicon& lexicon) {
  std::string out;
  for (const Alternation& alternation : lexicon.alternations) {
    out += alternation.name + ":";
    for (std::int32_t s : alternation.member_sections) out += " " + lexicon.sections[s].name;
    out += "\n";
  }
  for (std::int32_t s = 0; s < lexicon.section_count(); ++s) {
    if (s == lexicon.initial_section) out += "*";
    out += lexicon.sections[s].name + "=" +
           testing::dump_tree(lexicon.sections[s].tree,
                              [&](std::int32_t head) { return entry_text(lexicon, head); }) +
           "\n";
  }
  return out;
}

bool lexicon_is_empty(const Lexicon& lexicon) {
  return lexicon.alternations.empty() && lexicon.sections.empty() && lexicon.entries.empty() &&
         lexicon.initial_section == NO_SECTION && find_section(lexicon, "INITIAL") == NO_SECTION;
}

const char kLoading[] = "Lexicon being loaded from main.lex\n";

TEST(LoadLexicon, LoadsAlternationsSectionsAndEntries) {
  Fixture f;
  f.write("main.lex",
          "; a comment line\n"
          "ALTERNATION NOUN N1 N2\n"
          "  N3 ; members on a second line\n"
          "ALTERNATION # N1\n"
          "LEXICON INITIAL cat NOUN /cat/\n"
          "cab # |taxi| ignored\n"
          "ca  NOUN  -big dog-\n"
          "0 # //\n"
          "LEXICON N1 s # /PL/\n"
          "LEXICON N2\n"
          "\xe9 # ,accent,\n"
          "LEXICON INITIAL\n"
          "cat # /cat2/\n"
          "END\n"
          "this is not read\n");
  ASSERT_TRUE(f.load()) << f.messages;
  EXPECT_EQ(f.messages, kLoading);
  EXPECT_EQ(dump_lexicon(f.language.lexicon),
            "NOUN: N1 N2 N3\n"
            "#: N1\n"
            "N1=s(=PL>#)\n"
            "N2=\xe9(=accent>#)\n"
            "N3=<empty>\n"
            "*INITIAL=c(a(=big dog>NOUNt(=cat>NOUN,cat2>#)b(=taxi>#)))0(=>#)\n");
}

TEST(LoadLexicon, Warnings) {
  struct Case {
    const char* text;
    const char* messages;
  };
  const Case cases[] = {
      {"ALTERNATION A N\nALTERNATION B\nLEXICON INITIAL\na A /g/\n",
       "\nWARNING 303 on line 3 of main.lex:\n    Empty alternation definition: B\n"},
      // Reopening appends members and names the file only.
      {"ALTERNATION A N\nLEXICON INITIAL\nALTERNATION A M\n",
       "\nWARNING 304 in main.lex:\n    Adding to existing alternation A\n"},
      // Reopening without new members keeps the old ones: no 303.
      {"ALTERNATION A N\nALTERNATION A\nLEXICON INITIAL\n",
       "\nWARNING 304 in main.lex:\n    Adding to existing alternation A\n"},
      {"LEXICON INITIAL\nLEXICON N\nALTERNATION A N\n",
       "\nWARNING 307 on line 2 of main.lex:\n"
       "    Lexicon section N is not listed as a member of any alternations\n"},
      // Named first, defined later: no 307. An empty block says nothing.
      {"ALTERNATION A N\nLEXICON N\nLEXICON INITIAL\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f;
    f.write("main.lex", c.text);
    EXPECT_TRUE(f.load());
    EXPECT_EQ(f.messages, std::string(kLoading) + c.messages);
  }
}

TEST(LoadLexicon, ReopenedAlternationKeepsMemberOrderAndDuplicates) {
  Fixture f;
  f.write("main.lex", "ALTERNATION A N M\nALTERNATION B M\nALTERNATION A N X\nLEXICON INITIAL\n");
  ASSERT_TRUE(f.load());
  EXPECT_EQ(dump_lexicon(f.language.lexicon),
            "A: N M N X\nB: M\nN=<empty>\nM=<empty>\nX=<empty>\n*INITIAL=<empty>\n");
}

// Every error, with its place, and the lexicon left empty after it.
TEST(LoadLexicon, Errors) {
  struct Case {
    const char* text;      // of main.lex
    const char* messages;  // after the loading line
  };
  const Case cases[] = {
      {"END\n", "\nERROR 301:\n    No data in lexicon file main.lex\n\n"},
      {"; only a comment\n\n", "\nERROR 301:\n    No data in lexicon file main.lex\n\n"},
      {"ALTERNATION\n", "\nERROR 302 on line 2 of main.lex:\n    Missing alternation name\n\n"},
      {"ALTERNATION LEXICON N\n",
       "\nERROR 302 on line 1 of main.lex:\n    Missing alternation name\n\n"},
      {"ALTERNATION A\nALTERNATION B\n",
       "\nWARNING 303 on line 2 of main.lex:\n    Empty alternation definition: A\n"
       "\nWARNING 303 on line 3 of main.lex:\n    Empty alternation definition: B\n"
       "\nERROR 305:\n    No lexicon sections in lexicon file main.lex\n\n"},
      {"LEXICON\n", "\nERROR 306 on line 2 of main.lex:\n    Missing lexicon name\n\n"},
      {"LEXICON END\n", "\nERROR 306 on line 1 of main.lex:\n    Missing lexicon name\n\n"},
      {"LEXICON INITIAL\n\nab\n# /g/\n",
       "\nERROR 308 on line 3 of main.lex:\n"
       "    Expected continuation class or BOUNDARY symbol for ab\n\n"},
      {"LEXICON INITIAL\nab END /g/\n",
       "\nERROR 308 on line 2 of main.lex:\n"
       "    Expected continuation class or BOUNDARY symbol for ab\n\n"},
      {"ALTERNATION A N\nLEXICON INITIAL\nab a /g/\n",
       "\nERROR 309 on line 3 of main.lex:\n    Invalid continuation class a for ab\n\n"},
      // Two characters beginning with the BOUNDARY symbol are no BOUNDARY.
      {"LEXICON INITIAL\nab #x /g/\n",
       "\nERROR 309 on line 2 of main.lex:\n    Invalid continuation class #x for ab\n\n"},
      {"LEXICON INITIAL\nab #   \n",
       "\nERROR 310 on line 2 of main.lex:\n    Expected gloss element for ab\n\n"},
      {"LEXICON INITIAL\nab #\n",
       "\nERROR 310 on line 2 of main.lex:\n    Expected gloss element for ab\n\n"},
      {"LEXICON INITIAL\nab # /noun  \n",
       "\nERROR 311 on line 2 of main.lex:\n    Invalid gloss element /noun for ab\n\n"},
      // The comment character cuts the gloss field like any other text.
      {"LEXICON INITIAL\nab # /x;y/\n",
       "\nERROR 311 on line 2 of main.lex:\n    Invalid gloss element /x for ab\n\n"},
      {"LEXICON INITIAL\na # /g/\naBc # /g/\n",
       "\nERROR 312 on line 3 of main.lex:\n    Form contains character not in alphabet: B\n\n"},
      // The BOUNDARY and ANY symbols are no form characters; bytes from 128 up
      // are reported as they are.
      {"LEXICON INITIAL\na# # /g/\n",
       "\nERROR 312 on line 2 of main.lex:\n    Form contains character not in alphabet: #\n\n"},
      {"LEXICON INITIAL\na\xff # /g/\n",
       "\nERROR 312 on line 2 of main.lex:\n    Form contains character not in alphabet: \xff\n\n"},
      {"ALTERNATION A N\nLEXICON N\na # /g/\n", "\nERROR 313:\n    INITIAL lexicon not found\n\n"},
      {"LEXICON INITIAL\nINCLUDE\n",
       "\nERROR 315 on line 3 of main.lex:\n    Missing INCLUDE filename\n\n"},
      {"LEXICON INITIAL\nINCLUDE nothere\n",
       "\nERROR 316 on line 2 of main.lex:\n"
       "    Lexicon INCLUDE file could not be opened: nothere.lex\n\n"},
      // The name is taken as it comes, a keyword too.
      {"LEXICON INITIAL\nINCLUDE END\n",
       "\nERROR 316 on line 2 of main.lex:\n"
       "    Lexicon INCLUDE file could not be opened: END.lex\n\n"},
      // A keyword in another case is no keyword.
      {"lexicon INITIAL\n",
       "\nERROR 317 on line 1 of main.lex:\n    Invalid lexicon file keyword: lexicon\n\n"},
      {"; comment\n\n  \nEnd\n",
       "\nERROR 317 on line 4 of main.lex:\n    Invalid lexicon file keyword: End\n\n"},
      // Inside a block it is an ordinary token: here a form.
      {"LEXICON INITIAL\na # /g/ ; fine\nEnd\n",
       "\nERROR 312 on line 3 of main.lex:\n    Form contains character not in alphabet: E\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f;
    f.write("main.lex", c.text);
    EXPECT_FALSE(f.load());
    EXPECT_EQ(f.messages, std::string(kLoading) + c.messages);
    EXPECT_TRUE(lexicon_is_empty(f.language.lexicon));
  }
}

// A folder or a device is refused like a missing file, as the main file and
// as an included one.
TEST(LoadLexicon, FilesThatCannotBeOpened) {
  Fixture f;
  f.files.add_folder("folder.lex");
  f.files.add_device("zero.lex");
  for (const char* name : {"missing.lex", "folder.lex", "zero.lex"}) {
    SCOPED_TRACE(name);
    // A lexicon from an earlier load is released as well.
    add_section(f.language.lexicon, "INITIAL");
    EXPECT_FALSE(f.load(name));
    EXPECT_EQ(f.messages,
              std::string("\nERROR 300:\n    Lexicon file could not be opened: ") + name + "\n\n");
    EXPECT_TRUE(lexicon_is_empty(f.language.lexicon));
  }
  for (const char* name : {"folder", "zero"}) {
    SCOPED_TRACE(name);
    f.write("main.lex", std::string("LEXICON INITIAL\nINCLUDE ") + name + "\n");
    EXPECT_FALSE(f.load());
    EXPECT_EQ(f.messages, std::string(kLoading) + "\nERROR 316 on line 2 of main.lex:\n" +
                              "    Lexicon INCLUDE file could not be opened: " + name + ".lex\n\n");
  }
}

// Broken files end in a message or a lexicon, never in a crash, a hang or a
// read out of bounds (run under the sanitizers).
TEST(LoadLexicon, BrokenFilesFailCleanly) {
  const std::string whole =
      "ALTERNATION A N N\n"
      "LEXICON INITIAL\n"
      "ab A /x y/\n"
      "INCLUDE inc.lex ; c\n"
      "LEXICON N\n"
      "0 # |z|\n"
      "END\n";
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Fixture f;
    f.write("inc.lex", "LEXICON N\nb # /b/\n");
    f.write("main.lex", whole.substr(0, cut));
    if (f.load()) {
      EXPECT_NE(f.language.lexicon.initial_section, NO_SECTION);
    } else {
      EXPECT_TRUE(lexicon_is_empty(f.language.lexicon));
      EXPECT_LT(cut, whole.size());
    }
  }
}

TEST(LoadLexicon, OddBytesAndHugeLines) {
  Fixture f;
  // A NUL byte ends the text of its line; the rest of that line is not read.
  f.write("main.lex", std::string("LEXICON INITIAL\nab # /g/\0 junk\nb # /h\0/\n", 40));
  EXPECT_FALSE(f.load());
  EXPECT_EQ(f.messages,
            std::string(kLoading) +
                "\nERROR 311 on line 3 of main.lex:\n    Invalid gloss element /h for b\n\n");

  // A form of 100,000 letters on a line of two megabytes: the whole form is
  // kept, the tree indexes its first MAX_FORM_LETTERS letters.
  const std::string form(100000, 'a');
  const std::string gloss(2000000, 'g');
  f.write("main.lex", "LEXICON INITIAL\n" + form + " # /" + gloss + "/\n" + form + "b # //\n");
  ASSERT_TRUE(f.load()) << f.messages.substr(0, 200);
  const Lexicon& lexicon = f.language.lexicon;
  ASSERT_EQ(lexicon.entries.size(), 2u);
  EXPECT_EQ(lexicon.entries[0].form, form);
  EXPECT_EQ(lexicon.entries[0].gloss, gloss);
  const LetterTree& tree = lexicon.sections[lexicon.initial_section].tree;
  EXPECT_EQ(tree.node_count(), MAX_FORM_LETTERS + 1);
  // Both forms share the node at the limit, in file order.
  EXPECT_EQ(
      entry_text(lexicon, tree.item(tree.find(testing::bytes(form.substr(0, MAX_FORM_LETTERS))))),
      gloss + ">#,>#");
}

// A line longer than MAX_LINE_BYTES, in the lexicon or in an included file,
// ends the load with ERROR 318 on that line of that file, and nothing else
// is said about the end of the file it stopped.
TEST(LoadLexicon, LineLongerThanTheBoundFailsTheLoad) {
  Fixture f;
  const std::string too_long(MAX_LINE_BYTES + 1, 'a');
  struct LongLineCase {
    const char* what;
    std::string main;
    std::string included;
    std::string messages;
  };
  const LongLineCase cases[] = {
      {"among the entries", "LEXICON INITIAL\na # //\n" + too_long + "\n", "",
       "\nERROR 318 on line 3 of main.lex:\n"},
      {"in an alternation", "ALTERNATION A b\n" + too_long, "",
       "\nERROR 318 on line 2 of main.lex:\n"},
      {"after INCLUDE", "LEXICON INITIAL\nINCLUDE\n" + too_long, "",
       "\nERROR 318 on line 3 of main.lex:\n"},
      {"in the included file", "LEXICON INITIAL\nINCLUDE inc\nLEXICON X\n",
       "LEXICON INITIAL\n;\n" + too_long, "\nERROR 318 on line 3 of inc.lex:\n"},
  };
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    f.write("main.lex", c.main);
    f.write("inc.lex", c.included);
    EXPECT_FALSE(f.load());
    EXPECT_EQ(f.messages,
              std::string(kLoading) + c.messages + "    Line longer than 16777216 bytes\n\n");
    EXPECT_TRUE(lexicon_is_empty(f.language.lexicon));
  }
  f.write("main.lex", "LEXICON INITIAL\na # /" + std::string(MAX_LINE_BYTES - 7, 'g') + "/");
  EXPECT_TRUE(f.load());
}

TEST(LoadLexicon, ContinuationAndGlossForms) {
  Fixture f;
  f.write("main.lex",
          "ALTERNATION # N\n"  // an alternation named like the BOUNDARY symbol wins
          "ALTERNATION A N\n"
          "LEXICON INITIAL\n"
          "a # /noun/ extra\n"
          "b A //\n"
          "c A xa b cx\n"
          "d\tA\t\t'tab'\r\n"
          "LEXICON N\n");
  ASSERT_TRUE(f.load()) << f.messages;
  EXPECT_EQ(dump_lexicon(f.language.lexicon),
            "#: N\nA: N\nN=<empty>\n"
            "*INITIAL=a(=noun>#)b(=>A)c(=a b c>A)d(=tab>A)\n");
}

TEST(LoadLexicon, CommentCharacterIsTheCallers) {
  Fixture f;
  f.write("main.lex", "LEXICON INITIAL %x\na # /a;b/ % note\n");
  ASSERT_TRUE(f.load("main.lex", '%')) << f.messages;
  EXPECT_EQ(dump_lexicon(f.language.lexicon), "*INITIAL=a(=a;b>#)\n");
}

TEST(LoadLexicon, IncludeNamesAreCompletedOnTheirLastPart) {
  struct Case {
    const char* include;  // the name written after INCLUDE
    const char* opened;   // the file that must be read
  };
  const Case cases[] = {
      {"nouns", "nouns.lex"},
      {"dir.x/words", "dir.x/words.lex"},
      {"dir.x\\words", "dir.x\\words.lex"},  // '\' is an ordinary name byte here
      {"nouns.txt", "nouns.txt"},
      {"nouns.", "nouns."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include);
    Fixture f;
    f.write(c.opened, "LEXICON INITIAL\nx # /included/\n");
    f.write("main.lex", std::string("INCLUDE ") + c.include + "\n");
    ASSERT_TRUE(f.load()) << f.messages;
    EXPECT_EQ(dump_lexicon(f.language.lexicon), "*INITIAL=x(=included>#)\n");
  }
}

TEST(LoadLexicon, IncludedFileStandsInPlaceOfTheInclude) {
  Fixture f;
  // The included file's END ends it only; what follows the file name on the
  // INCLUDE line is ignored, and the main file resumes on the next line.
  f.write("inc.lex", "LEXICON N\nn # /n/\nEND\nLEXICON IGNORED\n");
  f.write("main.lex",
          "ALTERNATION A N\n"
          "LEXICON INITIAL\n"
          "a A /a/\n"
          "INCLUDE inc LEXICON X\n"
          "LEXICON INITIAL b # /b/\n");
  ASSERT_TRUE(f.load()) << f.messages;
  EXPECT_EQ(f.messages, kLoading);
  EXPECT_EQ(dump_lexicon(f.language.lexicon), "A: N\nN=n(=n>#)\n*INITIAL=a(=a>A)b(=b>#)\n");
}

TEST(LoadLexicon, MessagesNameTheFileBeingRead) {
  struct Case {
    const char* main;
    const char* included;
    const char* messages;
  };
  const Case cases[] = {
      // In the included file, its own lines and name.
      {"LEXICON INITIAL\nINCLUDE inc\n", "\nLEXICON\n",
       "\nERROR 306 on line 3 of inc.lex:\n    Missing lexicon name\n\n"},
      {"LEXICON INITIAL\nINCLUDE inc\n", "LEXICON INITIAL\nINCLUDE other\n",
       "\nERROR 314 on line 2 of inc.lex:\n    Cannot nest lexicon INCLUDE files\n\n"},
      {"LEXICON INITIAL\nINCLUDE inc\n", "lexicon\n",
       "\nERROR 317 on line 1 of inc.lex:\n    Invalid lexicon file keyword: lexicon\n\n"},
      // After the included file, the main file's lines again, counting on
      // from the INCLUDE line.
      {"ALTERNATION A N\n\nINCLUDE inc\n\nLEXICON INITIAL\na B /g/\n", "LEXICON X\nx # /x/\n",
       "\nWARNING 307 on line 1 of inc.lex:\n"
       "    Lexicon section X is not listed as a member of any alternations\n"
       "\nERROR 309 on line 6 of main.lex:\n    Invalid continuation class B for a\n\n"},
      // A block open at the end of the included file ends there.
      {"LEXICON INITIAL\nINCLUDE inc\na # /g/\n", "LEXICON N\nn # /n/",
       "\nWARNING 307 on line 1 of inc.lex:\n"
       "    Lexicon section N is not listed as a member of any alternations\n"
       "\nERROR 317 on line 3 of main.lex:\n    Invalid lexicon file keyword: a\n\n"},
      // A file that includes itself, under its name or a second one, meets
      // its own INCLUDE again.
      {"LEXICON INITIAL\nINCLUDE main.lex\n", nullptr,
       "\nERROR 314 on line 2 of main.lex:\n    Cannot nest lexicon INCLUDE files\n\n"},
      {"LEXICON INITIAL\nINCLUDE link\n", nullptr,
       "\nERROR 314 on line 2 of link.lex:\n    Cannot nest lexicon INCLUDE files\n\n"},
      {"LEXICON INITIAL\nINCLUDE d/\n", nullptr,
       "\nERROR 316 on line 2 of main.lex:\n    Lexicon INCLUDE file could not be opened: "
       "d/.lex\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    Fixture f;
    f.write("main.lex", c.main);
    f.files.add_name("link.lex", "main.lex");
    if (c.included) f.write("inc.lex", c.included);
    EXPECT_FALSE(f.load());
    EXPECT_EQ(f.messages, std::string(kLoading) + c.messages);
    EXPECT_TRUE(lexicon_is_empty(f.language.lexicon));
  }
}

}  // namespace
}  // namespace varno
