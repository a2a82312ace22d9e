// The encoding of a run as the grammar readers see it: the names of UTF-8,
// the byte-order mark and the check of every line in the token and record
// readers, the numbered messages of invalid UTF-8 in the rules and the
// lexicon, and the hint that an 8-bit load error about UTF-8 text gives.
#include "common/encoding.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "common/code_table.h"
#include "common/file_handle.h"
#include "common/file_system.h"
#include "common/record_reader.h"
#include "common/token_reader.h"
#include "lexicon/lexicon_loader.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::CapturedStream;
using std::string_literals::operator""s;

TEST(Encoding, NamesOfUtf8) {
  for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
    EXPECT_EQ(encoding_named(name), Encoding::UTF8) << name;
  }
  for (const char* name : {"", "Utf-8", "UTF-16", "latin1", "UTF-8x", "utf_8"}) {
    EXPECT_EQ(encoding_named(name), std::nullopt) << name;
  }
}

TEST(Encoding, ErrorsAboutUtf8Text) {
  // %s arguments are looked at as tokens; a %c byte counts when its line is
  // valid UTF-8 with a character of several bytes; %d arguments never do.
  EXPECT_TRUE(error_is_about_utf8("Lexical character not in alphabet: %s", "", "\xC3\xA4"));
  EXPECT_FALSE(error_is_about_utf8("Lexical character not in alphabet: %s", "", "ab"));
  EXPECT_FALSE(error_is_about_utf8("Lexical character not in alphabet: %s", "", "\xE4"));
  // A byte given as a char may be negative.
  EXPECT_TRUE(error_is_about_utf8("Form contains character not in alphabet: %c",
                                  "k\xC3\xA4si # \"x\"", static_cast<char>('\xC3')));
  EXPECT_TRUE(error_is_about_utf8("Subset %s contains a nonalphabetic character: %c",
                                  "SUBSET V a \xC3\xA4", "V", 0xA4));
  EXPECT_FALSE(error_is_about_utf8("Form contains character not in alphabet: %c", "k\xE4si",
                                   static_cast<char>('\xE4')));
  EXPECT_FALSE(
      error_is_about_utf8("Form contains character not in alphabet: %c", "k\xC3\xA4si", 'q'));
  EXPECT_FALSE(error_is_about_utf8("Rule number %d, column %d pairs: %s:%s", "\xC3\xA4 b", 200, 195,
                                   "a", "b"));
  EXPECT_TRUE(error_is_about_utf8("%03d%% of %s", "", 5, "\xF0\x90\x90\xA8"));
  EXPECT_FALSE(error_is_about_utf8("Expected ALPHABET keyword", "\xC3\xA4"));
}

FilePtr open_bytes(const std::string& bytes) {
  return FilePtr(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
}

// The tokens of `bytes` read in `encoding`, then how the reading ended.
std::string read_tokens(const std::string& bytes, Encoding encoding) {
  FilePtr file = open_bytes(bytes);
  TokenReader reader(file.get(), ';', encoding);
  std::string out;
  while (std::optional<std::string_view> token = reader.next_token()) {
    out += std::string(*token) + " ";
  }
  out += reader.invalid_utf8_column() != 0 ? "invalid@" + std::to_string(reader.line()) + ":" +
                                                 std::to_string(reader.invalid_utf8_column())
                                           : "EOF";
  if (reader.starts_with_bom()) out += " bom";
  return out;
}

TEST(Encoding, TokenReaderChecksEveryLine) {
  struct Case {
    std::string input;
    Encoding encoding;
    std::string expected;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF"
       "ALPHABET a\n",
       Encoding::UTF8, "ALPHABET a EOF bom"},
      // An 8-bit reader keeps the mark as part of the first token.
      {"\xEF\xBB\xBF"
       "ALPHABET a\n",
       Encoding::BYTES,
       "\xEF\xBB\xBF"
       "ALPHABET a EOF bom"},
      // Only at the very start is it a mark.
      {"a \xEF\xBB\xBF\n", Encoding::UTF8, "a \xEF\xBB\xBF EOF"},
      {"\xC3\xA4 \xD0\xB4\n\xF0\x90\x90\xA8\n", Encoding::UTF8,
       "\xC3\xA4 \xD0\xB4 \xF0\x90\x90\xA8 EOF"},
      // The column counts characters; the reading stops before the line.
      {"a b\n\xC3\xA4x\xE4 y\n", Encoding::UTF8, "a b invalid@2:3"},
      {"a\n; \xC3\xA4 \xFF\n", Encoding::UTF8, "a invalid@2:5"},
      {"\xC0\xAF\n", Encoding::UTF8, "invalid@1:1"},           // overlong
      {"x\xED\xA0\x80\n", Encoding::UTF8, "invalid@1:2"},      // surrogate
      {"x\xF4\x90\x80\x80\n", Encoding::UTF8, "invalid@1:2"},  // above U+10FFFF
      {"\xEF\xBB\xBF\xE4\n", Encoding::UTF8, "invalid@1:1 bom"},
      {"a\n\xE4\n", Encoding::BYTES, "a \xE4 EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_tokens(c.input, c.encoding), c.expected);
  }
}

TEST(Encoding, RecordReaderPassesOverTheMarkAndFindsTheFirstInvalidLine) {
  struct Case {
    std::string input;
    bool pass_over_bom;
    std::string expected_record;
    int invalid_line;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF\\rules a\n", true, "R     a\n\0\x18"s, 0},
      // Without passing over, the mark keeps the backslash from starting a field.
      {"\xEF\xBB\xBF\\rules a\n", false, "\x18"s, 0},
      // Two bytes of a mark are no mark, and no UTF-8 either.
      {"\xEF\xBB\n\\rules a\n", true, "R     a\n\0\x18"s, 1},
      {"\\rules \xC3\xA4\n", true, "R     \xC3\xA4\n\0\x18"s, 0},
      {"\\rules a\n;\xFF\n\\lexicon \xE4\n", true, "R     a\n\n\0L       \xE4\n\0\x18"s, 2},
      {"\\rules a\r\n\xE4", true, "R     a\n\xE4\0\x18"s, 2},
      {"\\rules a\r\xE4\n", true, "R     a\r\xE4\n\0\x18"s, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FilePtr file = open_bytes(c.input);
    RecordReader reader;
    reader.start_file(file.get(), ';', c.pass_over_bom);
    const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bytes(), std::string_view(c.expected_record));
    EXPECT_EQ(reader.invalid_utf8_line(), c.invalid_line);
  }
}

TEST(Encoding, CommentCharacterOfSeveralBytes) {
  // U+00A7 is C2 A7; U+00A8, C2 A8, shares its first byte.
  const std::string text = "\\rules a \xC2\xA7 b\n\\lexicon \xC2\xA8x\xC2\xA7\xC2\n\xC2";
  FilePtr file = open_bytes(text);
  RecordReader reader;
  reader.start_file(file.get(), 0xA7, true, Encoding::UTF8);
  const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->bytes(), "R     a \n\0L       \xC2\xA8x\n\xC2\0\x18"s);

  FilePtr rules = open_bytes(
      "a \xC2\xA8\xC2\xA7"
      "b\n\xC2\xA7\nc\xC2\xA8\n");
  TokenReader tokens(rules.get(), 0xA7, Encoding::UTF8);
  std::string got;
  while (std::optional<std::string_view> token = tokens.next_token())
    got += std::string(*token) + "@" + std::to_string(tokens.line()) + " ";
  EXPECT_EQ(got, "a@1 \xC2\xA8@1 c\xC2\xA8@3 ");
  // In an 8-bit file the same value is one byte.
  FilePtr bytes = open_bytes(
      "a\xA7"
      "b\n");
  TokenReader byte_tokens(bytes.get(), 0xA7, Encoding::BYTES);
  EXPECT_EQ(byte_tokens.next_token(), "a");
}

constexpr const char* RULES =
    "ALPHABET a b\nNULL 0\nANY @\nBOUNDARY #\n"
    "RULE |pairs| 1 3\n a b #\n a b #\n 1: 1 1 1\nEND\n";

// What loading the rules `rules` and the lexicon `lexicon` (with the
// included file inc.lex) in `encoding` writes, after "ok" or "failed" for
// each load (the lexicon is loaded only after the rules).
std::string load(const std::string& rules, const std::string& lexicon, const std::string& inc,
                 Encoding encoding) {
  MemoryFileSystem files;
  files.add_file("x.rul", rules);
  files.add_file("x.lex", lexicon);
  files.add_file("inc.lex", inc);
  CapturedStream err;
  Language language;
  std::string out;
  out +=
      load_rules(files, "x.rul", language.rules, ';', err.get(), false, encoding) ? "ok" : "failed";
  if (out == "ok") {
    out +=
        load_lexicon(files, "x.lex", language, ';', err.get(), false, encoding) ? " ok" : " failed";
  }
  return out + err.contents();
}

TEST(Encoding, InvalidUtf8InGrammarFilesIsAnErrorWithItsPlace) {
  const std::string lexicon = "ALTERNATION X A\nLEXICON INITIAL\nab X \"x\"\nINCLUDE inc\n";
  EXPECT_EQ(load(std::string(RULES).insert(9, "\xC3\xA4 \xFF "), lexicon, "", Encoding::UTF8),
            "failed\nERROR 245 on line 1 of x.rul:\n    Invalid UTF-8 at column 12\n\n");
  EXPECT_EQ(load(RULES, "LEXICON INITIAL\nab # \"\xC3\xA4\xC3\"\n", "", Encoding::UTF8),
            "ok failed\nERROR 319 on line 2 of x.lex:\n    Invalid UTF-8 at column 8\n\n");
  EXPECT_EQ(load(RULES, lexicon, "LEXICON A\n\n  ; \xE2\x82\n", Encoding::UTF8),
            "ok failed\nERROR 319 on line 3 of inc.lex:\n    Invalid UTF-8 at column 5\n\n");
  // A mark at the start of each file is passed over.
  EXPECT_EQ(load("\xEF\xBB\xBF" + std::string(RULES), "\xEF\xBB\xBF" + lexicon,
                 "\xEF\xBB\xBFLEXICON A\nb # \"y\"\n", Encoding::UTF8),
            "ok ok");
  // The same bytes read 8-bit load as they always did.
  EXPECT_EQ(load(RULES, "LEXICON INITIAL\nab # \"\xC3\xA4\xC3\"\n", "", Encoding::BYTES), "ok ok");
}

TEST(Encoding, EightBitErrorsAboutUtf8TextGiveAHint) {
  const std::string hint_rules =
      "VARNO: x.rul looks like UTF-8; \\encoding UTF-8 in the control file reads it so\n";
  const std::string hint_lexicon =
      "VARNO: x.lex looks like UTF-8; \\encoding UTF-8 in the control file reads it so\n";
  // A multi-byte token in a column header.
  std::string rules = RULES;
  rules.replace(rules.find(" a b #\n a b"), 7, " \xC3\xA4 b #\n");
  EXPECT_EQ(load(rules, "", "", Encoding::BYTES),
            "failed\nERROR 236 on line 6 of x.rul:\n    Lexical character not in alphabet: "
            "\xC3\xA4\n\n" +
                hint_rules);
  // A byte of a multi-byte character in a form.
  EXPECT_EQ(load(RULES, "LEXICON INITIAL\nb\xC3\xA4 # \"x\"\n", "", Encoding::BYTES),
            "ok failed\nERROR 312 on line 2 of x.lex:\n    Form contains character not in "
            "alphabet: \xC3\n\n" +
                hint_lexicon);
  // A mark at the start of the file, whatever the error.
  EXPECT_EQ(
      load("\xEF\xBB\xBF" + std::string(RULES), "", "", Encoding::BYTES),
      "failed\nERROR 202 on line 1 of x.rul:\n    Expected ALPHABET keyword\n\n" + hint_rules);
  // A single byte from 0x80 up that is no UTF-8 gives no hint.
  EXPECT_EQ(load(RULES, "LEXICON INITIAL\nb\xE4 # \"x\"\n", "", Encoding::BYTES),
            "ok failed\nERROR 312 on line 2 of x.lex:\n    Form contains character not in "
            "alphabet: \xE4\n\n");
}

}  // namespace
}  // namespace varno
