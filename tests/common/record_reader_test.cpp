/*
 * Feeds short inputs through a temporary stream into RecordReader and compares the coded record
 * byte for byte. The order of calls is start_file with a stream and a comment character, then
 * read_record with a code table. One read takes the whole stream, and a further read gives null
 * until start_file is called again. In the record a field is its code letter, its text and a zero
 * byte, and 0x18 closes the whole. The stream has to stay open until the read is done, so its
 * FilePtr is held in a local beside the reader.
 */
#include "common/record_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/file_handle.h"

namespace varno {
namespace {

using namespace std::string_literals;

// A stream holding `bytes`, read from its start.
FilePtr stream_of(const std::string& bytes) {
  // tmpfile opens in binary update mode, so carriage returns, zeros and other control bytes reach
  // the reader untranslated.
  FilePtr f(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  // C requires a repositioning call between writing and reading on the same stream.
  std::rewind(f.get());
  return f;
}

std::string read_all(const std::string& input, const CodeTable& table, int comment = ';') {
  FilePtr in = stream_of(input);
  RecordReader reader;
  reader.start_file(in.get(), comment);
  const CodedRecord* record = reader.read_record(table);
  if (!record) return "<none>";
  return std::string(record->bytes());
}

TEST(RecordReader, CodedRecordBytes) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  // The code letter replaces the marker's first letter, blanks replace its other letters, and the
  // backslash goes. So "\rules x.rul" becomes R, four blanks, then the original blank and the
  // name. A literal with a zero byte inside needs the s suffix, or the string would end at that
  // zero.
  const Case cases[] = {
      {"empty file", "", "\x18"},
      {"only a comment, no line feed", "; nothing here", "\x18"},
      {"one field", "\\rules x.rul\n", "R     x.rul\n\0\x18"s},
      {"field then comment without line feed", "\\rules x.rul\n; end", "R     x.rul\n\0\x18"s},
      {"last field without line feed", "\\rules x.rul", "R     x.rul\0\x18"s},
      {"marker alone on its line", "\\rules\n", "R    \n\0\x18"s},
      {"marker alone at the end of the file", "\\rules", "\x18"},
      {"marker alone after a kept field", "\\rules a\n\\lexicon", "R     a\n\0\x18"s},
      {"indented backslash continues the field", "\\rules a\n \\lexicon b\n",
       "R     a\n \\lexicon b\n\0\x18"s},
      {"continuation lines", "\\scl V a\ne i\n\n\\rules r\n", "S   V a\ne i\n\n\0R     r\n\0\x18"s},
      {"comment inside a value", "\\lexicon my;file.lex\n", "L       my\n\0\x18"s},
      {"comment keeps its line feed", "\\scl V a ; vowels\n i o\n", "S   V a \n i o\n\0\x18"s},
      {"two backslashes", "\\\\rules x\n", "R     x\n\0\x18"s},
      {"unknown marker vanishes", "\\rulez x\n\\rules y\n", "R     y\n\0\x18"s},
      {"case matters", "\\Rules x\n", "\x18"},
      {"backslash then white space", "\\ rules x\n\\\n", "\x18"},
      {"backslash inside a line is text", "\\rules a\\b\n", "R     a\\b\n\0\x18"s},
      {"text before the first field, known first word", "rules x\n\\lexicon y\n",
       "R     x\n\0L       y\n\0\x18"s},
      {"text before the first field, other first word", "intro x\n\\lexicon y\n",
       "L       y\n\0\x18"s},
      {"code-page letter belongs to the marker", "\\rules\xe9 x\n", "\x18"},
      {"crlf reads as line feed", "\\rules x.rul\r\n\\lexicon y\r\n",
       "R     x.rul\n\0L       y\n\0\x18"s},
      {"crlf after a bare marker", "\\rules\r\n", "R    \n\0\x18"s},
      {"crlf ends a comment", "; c\r\n\\rules x ; c\r\n", "R     x \n\0\x18"s},
      {"lone carriage return stays", "\\rules a\rb\n", "R     a\rb\n\0\x18"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_all(c.input, CONTROL_FILE_CODES), c.expected);
  }
}

TEST(RecordReader, TextControlTableAndOtherCommentCharacter) {
  // The blank before the comment stays in the nocap field, and \rules, which this table does not
  // know, vanishes with its text.
  EXPECT_EQ(
      read_all("\\wfc abc\n\\nocap x # y\n\\ch 'a' 'b'\n\\rules r\n", TEXT_CONTROL_CODES, '#'),
      "A   abc\n\0f     x \n\0C  'a' 'b'\n\0\x18"s);
  // The same marker means different things to the two tables.
  EXPECT_EQ(read_all("\\ch x\n\\scl V a\n", CONTROL_FILE_CODES), "S   V a\n\0\x18"s);
}

TEST(RecordReader, SecondReadGivesNoneAndReaderIsReusable) {
  FilePtr first = stream_of("\\rules a\n");
  FilePtr second = stream_of("\\lexicon b\n");
  RecordReader reader;
  reader.start_file(first.get(), ';');
  const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
  ASSERT_NE(record, nullptr);
  // The first read took the stream to its end, so null here means nothing is left, not that an
  // empty record was found.
  EXPECT_EQ(reader.read_record(CONTROL_FILE_CODES), nullptr);

  reader.start_file(second.get(), ';');
  record = reader.read_record(CONTROL_FILE_CODES);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->bytes(), "L       b\n\0\x18"s);
}

TEST(RecordReader, LongRecordIsWholeAndFieldsWalk) {
  const std::string members(1000, 'm');
  const std::string input = "\\rules r\n\\scl X " + members + "\n\\ach 'a' 'b'\n";
  FilePtr in = stream_of(input);
  RecordReader reader;
  reader.start_file(in.get(), ';');
  const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
  ASSERT_NE(record, nullptr);
  const std::vector<RecordField> fields = record->fields();
  // Stops the test on a wrong count, since the lines below index the vector.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].code, 'R');
  EXPECT_EQ(fields[0].text, "     r\n");
  EXPECT_EQ(fields[1].code, 'S');
  EXPECT_EQ(fields[1].text, "   X " + members + "\n");
  EXPECT_EQ(fields[2].code, 'A');
  EXPECT_EQ(fields[2].text, "   'a' 'b'\n");
  // Each of the three fields loses a backslash and gains a zero, which cancel out, so only the
  // closing 0x18 adds to the size: 1030 bytes in, 1031 out.
  EXPECT_EQ(record->bytes().size(), input.size() + 1);  // backslashes out, zeros and 0x18 in
}

// A line longer than MAX_LINE_BYTES (every byte before its line feed), in a
// field or in a comment, stops the reader: no record, and long_line() names
// it.
TEST(RecordReader, LineLongerThanTheBoundGivesNoRecord) {
  const std::string longest(MAX_LINE_BYTES, 'x');
  struct Case {
    const char* what;
    std::string input;
    int long_line;
  };
  // Lines count from 1, and 0 means that none was too long. In the last case both lines are
  // exactly MAX_LINE_BYTES: 5 bytes of marker and blank plus the bound less 5, then a semicolon
  // and a carriage return plus the bound less 2.
  const Case cases[] = {
      {"a field's line", "\\rules a\n\\scl " + longest + "\n", 2},
      {"a comment", "\\rules a\r\n\r\n;" + longest, 3},
      {"a lone carriage return counts", "\r\n\r" + longest + "\n", 2},
      {"the longest lines, a carriage return counted",
       "\\scl " + longest.substr(5) + "\n;" + longest.substr(2) + "\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilePtr in = stream_of(c.input);
    RecordReader reader;
    reader.start_file(in.get(), ';');
    const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
    EXPECT_EQ(reader.long_line(), c.long_line);
    EXPECT_EQ(record != nullptr, c.long_line == 0);
    EXPECT_EQ(reader.read_record(CONTROL_FILE_CODES), nullptr);
  }
}

TEST(RecordReader, ZeroByteInTheFileStaysInItsField) {
  FilePtr in = stream_of("\\rules a\0b\n\\lexicon c\n"s);
  RecordReader reader;
  reader.start_file(in.get(), ';');
  const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
  ASSERT_NE(record, nullptr);
  const std::vector<RecordField> fields = record->fields();
  ASSERT_EQ(fields.size(), 2u);
  // The zero from the file looks just like a field's closing zero in bytes(), yet fields() must
  // still give two fields here, not three.
  EXPECT_EQ(fields[0].text, "     a\0b\n"s);
  EXPECT_EQ(fields[1].code, 'L');
}

}  // namespace
}  // namespace varno
