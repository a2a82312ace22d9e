/*
 * Checks the settings, notices and listing that result from reading a text-input control file.
 * Control text goes through load(), which puts it in an in-memory file, reads it and returns the
 * settings with copies of both output streams, so the tests compare plain values. The cases cover
 * the defaults, empty and repeated fields, the 255-character limits and a file that cannot be
 * opened.
 */
#include "textin/text_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/file_system.h"
#include "common/text_scan.h"
#include "support/capture.h"
#include "support/no_console.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::NoConsole;

const std::string LISTING_HEAD = "\n\tUsing the following as word-formation characters:\n\t";
// Capitals come first because word_chars and the listing are compared as whole strings, order
// included.
const std::string LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct Loaded {
  TextControl control;
  StringClassList classes;
  std::string notices;
  std::string listing;
  bool ok = false;
};

// Loads `file_text` as a text-input control file (or the name "-").
Loaded load(const std::string& file_text, bool dash = false) {
  MemoryFileSystem files;
  files.add_file("text.ctl", file_text);
  const std::string name = dash ? "-" : "text.ctl";
  Loaded l;
  CapturedStream notices;
  CapturedStream listing;
  NoConsole console;
  // Prompts go to the listing stream too, so an unexpected failure to open would also show in the
  // listing.
  FileDialogue dialogue{stdin, listing.get(), &console};
  l.ok = load_text_control(files, name, ';', l.control, l.classes, dialogue,
                           {notices.get(), listing.get()});
  l.notices = notices.contents();
  l.listing = listing.contents();
  return l;
}

TEST(TextControl, DefaultsAreListed) {
  // No file is named "-", so its success shows that the name stands for running on the defaults;
  // an unknown field such as \other is passed over without a notice.
  for (const Loaded& l : {load("", true), load("; only a comment\n"), load("\\other x\n")}) {
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.listing, LISTING_HEAD + LETTERS + "\n");
    EXPECT_EQ(l.notices, "");
    EXPECT_EQ(l.control.word_chars, LETTERS);
    EXPECT_EQ(l.control.bar_codes, "bcdef");
    EXPECT_EQ(l.control.format_marker, '\\');
    EXPECT_EQ(l.control.bar_char, '|');
    EXPECT_EQ(l.control.ambiguity_marker, '%');
    EXPECT_EQ(l.control.decomposition_separator, '-');
    EXPECT_TRUE(l.control.note_capitals && l.control.mark_internal_caps);
  }
}

TEST(TextControl, FieldsAndTheirNotices) {
  struct Case {
    const char* what;
    std::string file;
    std::string notices;
    std::string word_chars_added;
  };
  // A word character repeated in a later field is dropped. An empty \ambig counts as seen, so the
  // later \ambig x is ignored; an empty \dsc after \dsc + gives both notices, and the first one
  // names the separator in force.
  const Case cases[] = {
      {"word characters, once each", "\\wfc ' -\n\\wfc - '\n", "", "'-"},
      {"empty word characters", "\\wfc   \n", "\nSETUP TEXT: Empty word formation character field",
       ""},
      {"tab is white space, control characters are not", "\\wfc \x01\t\x7f\n", "", "\x01\x7f"},
      {"empty include and exclude", "\\incl\n\\excl \n",
       "\nSETUP TEXT: Empty include field\nSETUP TEXT: Empty exclude field", ""},
      {"exclude after include", "\\incl \\v \\p\n\\excl \\f\n",
       "\nSETUP TEXT: Ignoring exclude field following an include field", ""},
      {"include after exclude", "\\excl \\f\n\\incl \\v\n",
       "\nSETUP TEXT: Ignoring include field following an exclude field", ""},
      {"second format and bar character", "\\format #\n\\format @\n\\barchar !\n\\barchar ?\n",
       "\nSETUP TEXT: Format field already seen - ignoring this one"
       "\nSETUP TEXT: Bar character field already seen - ignoring this one",
       ""},
      {"empty bar codes", "\\barcodes\n", "\nSETUP TEXT: Empty bar codes field", ""},
      {"empty then second ambiguity marker", "\\ambig\n\\ambig x\n",
       "\nSETUP TEXT: Empty ambiguity marker field - using '%'"
       "\nSETUP TEXT: Ambiguity marker already seen - ignoring this one",
       ""},
      {"second decomposition separator, empty", "\\dsc +\n\\dsc\n",
       "\nSETUP TEXT: Empty decomposition separator field - using '+'"
       "\nSETUP TEXT: Decomposition separator already seen - ignoring this one",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded l = load(c.file);
    EXPECT_EQ(l.notices, c.notices);
    EXPECT_EQ(l.control.word_chars, LETTERS + c.word_chars_added);
  }
}

TEST(TextControl, SettingsFromTheFields) {
  // Three markers result: \v and \p from the first \incl and \t from the second, while q is left
  // out and the \excl between them is ignored. The first \barcodes replaces the default codes and
  // the second, with its continuation line, adds to them, giving bcxy. The fields go on starting
  // with a backslash after \format #, which does not change how the control file itself is read.
  const Loaded l = load(
      "\\incl \\v \\p\n\\excl \\f\n\\incl q \\t\n"
      "\\format #\n\\format @\n\\barchar\n"
      "\\barcodes b c\n\\barcodes x\n  y\n"
      "\\ambig\n\\ambig x\n\\dsc =\n"
      "\\nocap\n\\noincap\n");
  EXPECT_EQ(l.control.include_markers.size(), 3u);
  for (const char* m : {"\\v", "\\p", "\\t"}) {
    SCOPED_TRACE(m);
    EXPECT_NE(std::find(l.control.include_markers.begin(), l.control.include_markers.end(), m),
              l.control.include_markers.end());
  }
  EXPECT_TRUE(l.control.exclude_markers.empty());
  EXPECT_EQ(l.control.format_marker, '#');
  EXPECT_EQ(l.control.bar_char, '\0');
  EXPECT_EQ(l.control.bar_codes, "bcxy");
  EXPECT_EQ(l.control.ambiguity_marker, '%');
  EXPECT_EQ(l.control.decomposition_separator, '=');
  EXPECT_FALSE(l.control.note_capitals);
  EXPECT_FALSE(l.control.mark_internal_caps);
  // An empty \format or \barchar switches the character off with '\0', whereas an empty \ambig
  // keeps its default.
  EXPECT_EQ(load("\\format\n").control.format_marker, '\0');
  EXPECT_EQ(load("\\ambig *\n").control.ambiguity_marker, '*');
}

TEST(TextControl, ChangesAndClasses) {
  // The third line is invalid because of the trailing x: it gives a notice and is dropped, and the
  // change after it is still read, so two of three remain.
  const Loaded l = load("\\scl V a e\n\\ch 'a' 'b' / _ [V]\n\\ch 'a' 'b' x\n\\ch /e/ /i/\n");
  ASSERT_EQ(l.control.text_changes.size(), 2u);
  EXPECT_EQ(l.control.text_changes[0].match, "a");
  EXPECT_EQ(l.control.text_changes[0].environments.size(), 1u);
  EXPECT_EQ(l.control.text_changes[1].replacement, "i");
  EXPECT_NE(l.classes.find("V"), nullptr);
  EXPECT_NE(l.notices.find("\nCHANGE: Invalid change definition: 'a' 'b' x"), std::string::npos);
}

TEST(TextControl, CasePairsAreWordCharactersAndListed) {
  const Loaded l = load("\\luwfc \x82\x90\n");
  EXPECT_EQ(l.control.word_chars, LETTERS + "\x82\x90");
  EXPECT_EQ(l.control.special_lower, "\x82");
  EXPECT_EQ(l.control.special_upper, "\x90");
  EXPECT_EQ(l.listing, LISTING_HEAD + LETTERS + "\x82\x90\n" +
                           "\n\t      Special lowercase alphas = \x82" +
                           "\n\tCorresponding uppercase alphas = \x90");
}

TEST(TextControl, ListingShowsControlCharactersByName) {
  CapturedStream out;
  // A control character is named by adding 64: 0x01 gives A and 0x1f gives _. Bytes above 127 are
  // written as they stand.
  list_word_chars(std::string("a \x01\x1f\x7f\xe9", 6), out.get());
  EXPECT_EQ(out.contents(), LISTING_HEAD + "a<space><CTRL/A><CTRL/_><delete>\xe9\n");
}

// The working areas hold 255 characters; what does not fit is dropped with a
// notice, never written past the end.
TEST(TextControl, AtMost255WordCharactersAndBarCodes) {
  // The 52 default letters and the 52 from the pairs, which are appended without a duplicate test,
  // fill 104 of the 255 places. The remaining 151 are fewer than the other characters offered.
  std::string pairs = "\\luwfc ";
  for (char c = 'a'; c <= 'z'; ++c) pairs += std::string{c, static_cast<char>(c - 'a' + 'A'), ' '};
  std::string others = "\\wfc ";
  std::string codes = "\\barcodes ";
  for (int c = 1; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    // These would not reach the field as characters: a semicolon starts a comment, a backslash can
    // start a field and white space is dropped.
    if (ch == ';' || ch == '\\' || is_white(ch)) continue;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) others += ch;
    // Each code is given twice because at most 253 distinct ones remain, too few to pass 255;
    // repeats are kept.
    codes += ch;
    codes += ch;
  }
  const Loaded l = load(pairs + "\n" + others + "\n" + codes + "\n");
  EXPECT_EQ(l.control.word_chars.size(), MAX_WORD_CHARS);
  EXPECT_EQ(l.control.bar_codes.size(), MAX_BAR_CODES);
  EXPECT_NE(l.notices.find("\nSETUP TEXT: Too many word formation characters - ignoring "),
            std::string::npos);
  EXPECT_NE(l.notices.find("\nSETUP TEXT: Too many bar codes - ignoring "), std::string::npos);
}

// A missing file, a folder and a device: the dialogue asks for another name.
TEST(TextControl, FileThatCannotBeOpened) {
  MemoryFileSystem files;
  files.add_folder("dir.tin");
  files.add_device("zero.tin");
  for (const std::string name : {"missing.tin", "dir.tin", "zero.tin"}) {
    SCOPED_TRACE(name);
    TextControl control;
    StringClassList classes;
    CapturedStream notices;
    CapturedStream messages;
    NoConsole console;
    FileDialogue dialogue{stdin, messages.get(), &console};
    // NoConsole gives no answer to the retry prompt, so the load ends with false and control keeps
    // its default letters.
    EXPECT_FALSE(load_text_control(files, name, ';', control, classes, dialogue,
                                   {notices.get(), messages.get()}));
    EXPECT_EQ(messages.contents(),
              "\nCan't open input file, " + name +
                  "\n\t\tRetry: "
                  "\nUFOPEN-F-No answer could be read (no console)--no input file opened.\n");
    EXPECT_EQ(control.word_chars, LETTERS);
  }
}

}  // namespace
}  // namespace varno
