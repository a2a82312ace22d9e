// The text side of a UTF-8 run: words of letters and combining marks, bytes
// that are not UTF-8 kept in the text around the words, capitalisation by
// Unicode's simple case mappings and the \luwfc pairs that replace them, the
// NFC analysis form beside the word as written, and the listing of the
// word-formation characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "changes/change.h"
#include "common/file_handle.h"
#include "common/unicode.h"
#include "support/capture.h"
#include "textin/case_pairs.h"
#include "textin/text_control.h"
#include "textin/word_reader.h"
#include "textin/word_record_dump.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::dump;
using testing::stream_of;

// Letters and combining marks are word characters in a UTF-8 run by themselves, so word_chars is
// cleared to hold additions only. `lower` and `upper` are paired by position, character by
// character and not byte by byte.
TextControl utf8_control(const std::string& lower = "", const std::string& upper = "") {
  TextControl control;
  control.encoding = Encoding::UTF8;
  control.word_chars.clear();
  control.special_lower = lower;
  control.special_upper = upper;
  return control;
}

// The records of `text` and what the reader wrote to standard error.
std::vector<std::string> read_all(const std::string& text, const TextControl& control,
                                  std::string* warnings = nullptr) {
  FilePtr in = stream_of(text);
  CapturedStream err;
  CapturedStream notices;
  std::vector<std::string> out;
  {
    // The reader lives in this block only, so it is gone before the streams it writes to are read.
    WordReader reader(in.get(), control, {err.get(), notices.get(), false, "text.txt"});
    WordRecord r;
    while (reader.next_word(r)) out.push_back(dump(r));
  }
  if (warnings) *warnings = err.contents();
  EXPECT_EQ(notices.contents(), "");
  return out;
}

// Expected records are dump() lines: f is the text before the word, w the word after lower-casing,
// c the capitalisation code, a the analysis form and n the text after the word.
struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> records;
};

class Utf8Text : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running at all.
    if (!unicode_available()) GTEST_SKIP() << "built without the Unicode library";
  }
  void run(const std::vector<Case>& cases, const TextControl& control) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(read_all(c.text, control), c.records);
    }
  }
};

TEST_F(Utf8Text, WordsAndCapitals) {
  // Code 24 for the internal capitals is 8 + 16: Q is letter 1 and the final O-umlaut letter 2,
  // counted from 0, since the acute is a mark. Literals are broken after \x85 and the like because
  // a hex escape takes in every hex digit that follows, and the e of "emal" is one.
  run(
      {
          {"letters of two, three and four bytes",
           "k\xC3\xA4si \xD0\x94\xD0\xBE\xD0\xBC \xE1\xBC\x80\xCE\xB2",
           {"f[] w[k\xC3\xA4si] c[0] a[k\xC3\xA4si] n[ ]",
            "f[] w[\xD0\xB4\xD0\xBE\xD0\xBC] c[1] a[\xD0\xB4\xD0\xBE\xD0\xBC] n[ ]",
            "f[] w[\xE1\xBC\x80\xCE\xB2] c[0] a[\xE1\xBC\x80\xCE\xB2] n[]"}},
          // The word keeps a + U+0308; the analysis form is NFC. The mark is
          // no letter: the capital is still the first letter.
          {"NFD word",
           "A\xCC\x88iti, \xC3\x84iti",
           {"f[] w[a\xCC\x88iti] c[1] a[\xC3\xA4iti] n[, ]",
            "f[] w[\xC3\xA4iti] c[1] a[\xC3\xA4iti] n[]"}},
          {"all capitals, simple mappings (no final sigma)",
           "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91 \xC3\x96L",
           {"f[] w[\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1] c[2] "
            "a[\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1] n[ ]",
            "f[] w[\xC3\xB6l] c[2] a[\xC3\xB6l] n[]"}},
          // a-umlaut with an acute has no composed form: NFC leaves it.
          {"internal capitals count letters, not bytes or marks",
           "\xC3\xA4\xCC\x81Q\xC3\x96",
           {"f[] w[\xC3\xA4\xCC\x81q\xC3\xB6] c[24] a[\xC3\xA4\xCC\x81q\xC3\xB6] n[]"}},
          {"a Deseret word (outside the Basic Multilingual Plane)",
           "\xF0\x90\x90\x80\xF0\x90\x90\xA8 \xF0\x90\x90\x80\xF0\x90\x90\x80",
           {"f[] w[\xF0\x90\x90\xA8\xF0\x90\x90\xA8] c[1] a[\xF0\x90\x90\xA8\xF0\x90\x90\xA8] n[ ]",
            "f[] w[\xF0\x90\x90\xA8\xF0\x90\x90\xA8] c[2] a[\xF0\x90\x90\xA8\xF0\x90\x90\xA8] "
            "n[]"}},
          {"a title-case digraph is a capital",
           "\xC7\x85"
           "emal \xC7\x84"
           "EMAL",
           {"f[] w[\xC7\x86"
            "emal] c[1] a[\xC7\x86"
            "emal] n[ ]",
            "f[] w[\xC7\x86"
            "emal] c[2] a[\xC7\x86"
            "emal] n[]"}},
          {"byte-order mark, CRLF and tabs stay around the words",
           "\xEF\xBB\xBFOne\ttwo\r\n",
           {"f[\xEF\xBB\xBF] w[one] c[1] a[one] n[\t]", "f[] w[two] c[0] a[two] n[\r\n]"}},
          {"punctuation from 128 up is no word character",
           "\xC2\xBBsana\xC2\xAB\xE2\x80\x94loppu",
           {"f[\xC2\xBB] w[sana] c[0] a[sana] n[\xC2\xAB\xE2\x80\x94]",
            "f[] w[loppu] c[0] a[loppu] n[]"}},
      },
      utf8_control());
}

TEST_F(Utf8Text, InvalidBytesStayInTheTextAroundTheWords) {
  // \xE2\x82 is a three-byte character cut short, and \xED\xA0\x80 would encode a surrogate, which
  // UTF-8 does not allow. Bad bytes end a word as punctuation does: those before the white space
  // go with the word before it, and those after it lead the next word.
  const std::vector<std::string> expected = {
      "f[] w[ab] c[0] a[ab] n[\xFF]",
      "f[] w[c] c[0] a[c] n[\xC3 \n]",
      "f[] w[k\xC3\xA4] c[0] a[k\xC3\xA4] n[\xE2\x82\n]",
      "f[\xED\xA0\x80] w[x] c[0] a[x] n[]",
  };
  std::string warnings;
  EXPECT_EQ(read_all("ab\xFF"
                     "c\xC3 \nk\xC3\xA4\xE2\x82\n\xED\xA0\x80x",
                     utf8_control(), &warnings),
            expected);
  EXPECT_EQ(warnings,
            "\nVARNO: Warning -- invalid UTF-8 on line 1 of text.txt is kept as it stands\n");
  // The line of the first one is counted across blocks of the input.
  std::string long_text;
  for (int i = 0; i < 30000; ++i) long_text += "\xC3\xA4 \n";
  long_text += "x\x80";
  const std::vector<std::string> records = read_all(long_text, utf8_control(), &warnings);
  ASSERT_EQ(records.size(), 30001u);
  for (int i = 0; i < 30000; ++i) ASSERT_EQ(records[i], "f[] w[\xC3\xA4] c[0] a[\xC3\xA4] n[ \n]");
  EXPECT_EQ(records.back(), "f[] w[x] c[0] a[x] n[\x80]");
  EXPECT_EQ(warnings,
            "\nVARNO: Warning -- invalid UTF-8 on line 30001 of text.txt is kept as it stands\n");
}

TEST_F(Utf8Text, PairsReplaceTheDefaultMappingsOfTheirCharacters) {
  // Turkish: i pairs with U+0130, U+0131 with I.
  const TextControl turkish = utf8_control("i\xC4\xB1", "\xC4\xB0I");
  // The S-cedilla is in no pair and still follows the default mapping to lower case; a pair
  // replaces the mapping of its own two characters only.
  run({{"dotless and dotted capitals",
        "I\xC5\x9EIK \xC4\xB0stanbul Irmak",
        {"f[] w[\xC4\xB1\xC5\x9F\xC4\xB1k] c[2] a[\xC4\xB1\xC5\x9F\xC4\xB1k] n[ ]",
         "f[] w[istanbul] c[1] a[istanbul] n[ ]", "f[] w[\xC4\xB1rmak] c[1] a[\xC4\xB1rmak] n[]"}}},
      turkish);
  // U+0130 has i as its simple lower-case mapping; the full mapping would add a combining dot.
  run({{"the default mappings",
        "I\xC5\x9EIK \xC4\xB0stanbul",
        {"f[] w[i\xC5\x9Fik] c[2] a[i\xC5\x9Fik] n[ ]", "f[] w[istanbul] c[1] a[istanbul] n[]"}}},
      utf8_control());
}

TEST_F(Utf8Text, AdditionsAndTheNfcOfChangedWords) {
  TextControl control = utf8_control();
  // The apostrophe and the middle dot U+00B7 are no letters; without this line they would split
  // the first two words below.
  control.word_chars = "'\xC2\xB7";
  StringClassList classes;
  CapturedStream notices;
  // A change that leaves a letter and a combining mark side by side.
  std::optional<Change> change = parse_change("\"x\" \"\xCC\x88\"", classes, notices.get());
  ASSERT_TRUE(change) << notices.contents();
  control.text_changes.push_back(std::move(*change));
  // The change turns ax into a + U+0308, and composing afterwards gives a-umlaut as the analysis
  // form. The word itself stays ax.
  run({{"additions join words, the changed form is composed again",
        "l\xC2\xB7l rock'n ax",
        {"f[] w[l\xC2\xB7l] c[0] a[l\xC2\xB7l] n[ ]", "f[] w[rock'n] c[0] a[rock'n] n[ ]",
         "f[] w[ax] c[0] a[\xC3\xA4] n[]"}}},
      control);
}

TEST_F(Utf8Text, FormatMarkerBarAndBarCodesAreCharacters) {
  TextControl control = utf8_control();
  StringClassList classes;
  CapturedStream notices;
  const std::string format = "       \xC2\xA7";
  const std::string bar = "        \xC2\xA6";
  const std::string codes = "         \xC3\xBC \xF0\x9F\x99\x82";
  // The code letters are case-sensitive: 'a', 'b' and 'c' stand for the format, bar and bar-code
  // fields, while 'A' and 'L' in the last test are the word characters and the pairs. The blanks
  // before each value are skipped.
  const RecordField fields[] = {{'a', format}, {'b', bar}, {'c', codes}};
  set_up_text_control(fields, control, classes, {notices.get(), nullptr});
  EXPECT_EQ(notices.contents(), "");
  EXPECT_EQ(control.format_marker, U'\u00A7');
  EXPECT_EQ(control.bar_char, U'\u00A6');
  // A bar with a listed code after it goes whole into the text after the word, even with the
  // four-byte code. The last bar is followed by a letter that is no code, so only the bar is set
  // aside and the letter starts a word.
  run({{"marker fields, bar codes of two and four bytes, a bar before a letter",
        "\xC2\xA7p Sana\xC2\xA6\xC3\xBC\xC2\xA6\xF0\x9F\x99\x82sana \xC2\xA6\xC3\xA4x",
        {"f[\xC2\xA7p ] w[sana] c[1] a[sana] n[\xC2\xA6\xC3\xBC\xC2\xA6\xF0\x9F\x99\x82]",
         "f[] w[sana] c[0] a[sana] n[ ]", "f[\xC2\xA6] w[\xC3\xA4x] c[0] a[\xC3\xA4x] n[]"}}},
      control);
}

// \ambig and \dsc take one character of a UTF-8 run and one byte of an
// 8-bit run, and the empty-field notice names the character whole.
TEST(Utf8TextControl, AmbiguityMarkerAndSeparatorAreCharacters) {
  const std::string ambig = " \xE2\x80\xA1";  // U+2021
  const std::string dsc = " \xC2\xA6";        // U+00A6
  // The empty third field is there to trigger the notice that quotes the separator set by the
  // second.
  const RecordField fields[] = {{'d', ambig}, {'e', dsc}, {'e', ""}};
  struct Case {
    Encoding encoding;
    char32_t marker;
    std::string marker_text;
    char32_t separator;
    std::string notices;
  };
  // In the 8-bit run only the first byte counts: E2 of E2 80 A1, and C2 of C2 A6. The marker must
  // come out as 0xE2, not as a sign-extended negative char.
  const Case cases[] = {
      {Encoding::UTF8, U'\u2021', "\xE2\x80\xA1", U'\u00A6',
       "\nSETUP TEXT: Empty decomposition separator field - using '\xC2\xA6'"
       "\nSETUP TEXT: Decomposition separator already seen - ignoring this one"},
      {Encoding::BYTES, 0xE2, "\xE2", 0xC2,
       "\nSETUP TEXT: Empty decomposition separator field - using '\xC2'"
       "\nSETUP TEXT: Decomposition separator already seen - ignoring this one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding == Encoding::UTF8 ? "UTF-8" : "8-bit");
    TextControl control;
    control.encoding = c.encoding;
    StringClassList classes;
    CapturedStream notices;
    set_up_text_control(fields, control, classes, {notices.get(), nullptr});
    EXPECT_EQ(control.ambiguity_marker, c.marker);
    EXPECT_EQ(ambiguity_marker_text(control), c.marker_text);
    EXPECT_EQ(control.decomposition_separator, c.separator);
    EXPECT_EQ(notices.contents(), c.notices);
  }
}

TEST_F(Utf8Text, TextControlFieldsAndListing) {
  TextControl control;
  control.encoding = Encoding::UTF8;
  StringClassList classes;
  CapturedStream notices;
  CapturedStream listing;
  const std::string wfc = "   ' \xC2\xB7 \xC3\xA9 '";
  const std::string luwfc = "      i \xC4\xB0 \xC4\xB1 I i X";
  const RecordField fields[] = {{'A', wfc}, {'L', luwfc}};
  set_up_text_control(fields, control, classes, {notices.get(), listing.get()});
  // The test does not clear the default letters, yet they are absent here: setting up a UTF-8 run
  // drops them. The repeated apostrophe is kept once, and the refused pair i X adds nothing.
  EXPECT_EQ(control.word_chars, "'\xC2\xB7\xC3\xA9i\xC4\xB0\xC4\xB1I");
  EXPECT_EQ(control.special_lower, "i\xC4\xB1");
  EXPECT_EQ(control.special_upper, "\xC4\xB0I");
  EXPECT_EQ(notices.contents(),
            "\nWarning: Lower case character i already used in a \\luwfc field:\n\t\t\twill "
            "ignore it and its uppercase mate X.");
  // Of the word characters only the apostrophe and the middle dot are listed by themselves; the
  // e-acute and the pairs are letters and so are covered by "all letters".
  EXPECT_EQ(listing.contents(),
            "\n\tUsing the following as word-formation characters:\n\tall letters and "
            "combining marks and '\xC2\xB7\n"
            "\n\t      Special lowercase alphas = i\xC4\xB1"
            "\n\tCorresponding uppercase alphas = \xC4\xB0I");
}

}  // namespace
}  // namespace varno
