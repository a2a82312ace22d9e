/*
 * Tests how output databases are read back, from single fields up to whole files.
 * parse_result_notation is tried alone on strings; DatabaseReader then runs over a C stream, one
 * next() call per record until it answers END or BROKEN. The round trip feeds it what write_record
 * produced, so a format change on one side only shows up here. The broken cases check error() and
 * error_line() after BROKEN.
 */
#include "output/database_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "output/record_writer.h"
#include "support/capture.h"

namespace varno {
namespace {

// A C stream reading `bytes`; closed with the object.
class ReadStream {
 public:
  explicit ReadStream(const std::string& bytes) : bytes_(bytes) {
    file_ = fmemopen(bytes_.empty() ? nullptr : bytes_.data(), bytes_.size(), "r");
    // An empty text gets an empty temporary file, since fmemopen may refuse a buffer of size zero.
    if (bytes_.empty()) file_ = std::tmpfile();
  }
  // The destructor body runs before bytes_ is destroyed, so the stream is closed while its buffer
  // still exists.
  ~ReadStream() { std::fclose(file_); }
  std::FILE* get() const { return file_; }

 private:
  std::string bytes_;
  std::FILE* file_;
};

// `text` with every % written as `marker`.
std::string with_marker(std::string text, std::string_view marker) {
  // Stepping over the inserted marker keeps a marker that is itself % from being found again
  // without end. With a three-byte marker, a % at 0 sends the search on from 3.
  for (std::size_t at = 0; (at = text.find('%', at)) != std::string::npos; at += marker.size())
    text.replace(at, 1, marker);
  return text;
}

// The expected value for fields that the reader returns still escaped, as the writer put them in
// the database.
std::string escaped(const std::string& text) {
  testing::CapturedStream out;
  write_escaped(out.get(), text);
  return out.contents();
}

TEST(ParseResultNotation, Cases) {
  struct Case {
    std::string text;
    bool ok;
    std::vector<std::string> strings;
    std::string zero_word;
  };
  // In %0%50%% the 0 means that no string follows, only a word, and the last marker closes it,
  // leaving 50%.
  const Case cases[] = {
      {"N(stone)", true, {"N(stone)"}, ""},
      {"", true, {""}, ""},
      {"%0%gato%", true, {}, "gato"},
      {"%0%%", true, {}, ""},
      {"%0%50%%", true, {}, "50%"},  // a word may hold the marker
      {"%2%A%B%", true, {"A", "B"}, ""},
      {"%3%A%%C%", true, {"A", "", "C"}, ""},
      {"%2%A%B", false, {}, ""},     // last string not closed
      {"%2%A%B%C%", false, {}, ""},  // a gloss holding the marker
      {"%1%A%", false, {}, ""},      // one string is written bare
      {"%x%A%B%", false, {}, ""},
      {"%%A%", false, {}, ""},
      {"%0%gato", false, {}, ""},
  };
  // The marker of a UTF-8 database may be of several bytes; a gloss may
  // hold characters that share its first byte (U+00A2 and U+00A6).
  for (const std::string_view marker : {"%", "\u00a6", "\u2021", "\U0001F52A"}) {
    for (const Case& c : cases) {
      const std::string text = with_marker(c.text, marker);
      SCOPED_TRACE(text);
      std::vector<std::string> strings;
      std::string zero_word;
      ASSERT_EQ(parse_result_notation(text, marker, strings, zero_word), c.ok);
      if (!c.ok) continue;
      // c.strings is compared as written, so an expected string in the table must not hold %; only
      // the zero word has its % exchanged.
      EXPECT_EQ(strings, c.strings);
      EXPECT_EQ(zero_word, with_marker(c.zero_word, marker));
    }
  }
  std::vector<std::string> strings;
  std::string zero_word;
  // U+00A6 is C2 A6 in UTF-8 and U+00A2 is C2 A2, so splitting at the first marker byte alone
  // would cut both glosses.
  ASSERT_TRUE(parse_result_notation("\u00a62\u00a6\u00a2\u00a6x\u00a2\u00a6", "\u00a6", strings,
                                    zero_word));
  EXPECT_EQ(strings, (std::vector<std::string>{"\u00a2", "x\u00a2"}));
}

// Whatever the writer writes, the reader gives back.
TEST(DatabaseReader, ReadsWhatTheWriterWrites) {
  std::vector<WordRecord> words(4);
  words[0].word = "kelu";
  words[0].analyses = {"N(river)"};
  words[0].decompositions = {"kelu"};
  words[0].format_text = "\\h ";
  words[0].capitalisation = 2;
  words[0].trailing_text = "\n";
  words[1].word = "siran";
  words[1].analyses = {"N(bird)", "V(sing)"};
  words[1].decompositions = {"siran", "siran"};
  words[1].format_text = "a\n\nb\tc\\";
  words[1].trailing_text = " ";
  words[2].word = "zorba";
  words[2].trailing_text = "?\n  x";
  words[3].format_text = "\n";  // the text after the last word
  for (const auto& [with_word, marker] :
       {std::pair(false, "#"), std::pair(true, "#"), std::pair(true, "\u2021")}) {
    SCOPED_TRACE(std::string(with_word ? "with \\w, " : "") + marker);
    std::string database;
    std::vector<int> lines;  // where each record begins
    for (const WordRecord& w : words) {
      lines.push_back(1 + static_cast<int>(std::count(database.begin(), database.end(), '\n')));
      testing::CapturedStream out;
      write_record(w, out.get(), with_word, marker);
      database += out.contents();
    }
    ReadStream in(database);
    DatabaseReader reader(in.get(), marker);
    // One record serves all calls, so next() has to clear what the record before left: words[1]
    // has two analyses, words[2] none.
    DatabaseRecord record;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const WordRecord& w = words[i];
      ASSERT_EQ(reader.next(record), DatabaseReader::Status::RECORD) << reader.error();
      EXPECT_EQ(record.line, lines[i]);
      EXPECT_EQ(record.analyses, w.analyses);
      EXPECT_EQ(record.decompositions, w.decompositions);
      EXPECT_EQ(record.failed_word, w.analyses.empty() ? w.word : "");
      EXPECT_EQ(record.word.has_value(), with_word && w.has_word());
      EXPECT_EQ(record.has_word(), w.has_word());
      EXPECT_EQ(record.format_text, escaped(w.format_text));
      // One space, as after words[1], is read back as empty trailing text.
      EXPECT_EQ(record.trailing_text, w.trailing_text == " " ? "" : escaped(w.trailing_text));
      EXPECT_EQ(record.capitalisation, w.capitalisation);
    }
    EXPECT_EQ(reader.next(record), DatabaseReader::Status::END);
  }
}

// A database that cannot be read on is reported on the line where it breaks.
TEST(DatabaseReader, BrokenDatabases) {
  struct Case {
    std::string bytes;
    int line;
    std::string error;
  };
  const Case cases[] = {
      {"\\a x\n\\d x\n", 2, "the database ends inside the record that begins on line 1"},
      {"\\a x\n\\d x", 2, "the database ends inside the record that begins on line 1"},
      {"\\a x\n\\d x\n\n\\a y", 4, "the database ends inside the record that begins on line 4"},
      {"\\a x\n\\d x\n\n\n", 4, "a record must begin with an \\a field"},
      {"\\w x\n\n", 1, "a record must begin with an \\a field"},
      {"\\a %2%x%\n\\d x\n\n", 1, "the \\a field is not in result notation with the marker %"},
      {"\\a x\n\n", 1, "an analysed record without a \\d field"},
      {"\\a x\n\\d %2%x%y%\n\n", 2, "the \\d field does not match the \\a field"},
      {"\\a %0%x%\n\\d x\n\n", 2, "the \\d field does not match the \\a field"},
      {"\\a x\n\\f y\n\\d x\n\n", 3, "a field repeated or out of order"},
      {"\\a x\n\\d x\n\\q y\n\n", 3, "not a field of an output record"},
      {"\\a x\n\\d x\n\\c two\n\n", 3, "the \\c field holds no capitalisation code"},
      {"\\a x\n\\d x\n\tmore\n\n", 3, "a continuation line follows no \\f or \\n field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ReadStream in(c.bytes);
    DatabaseReader reader(in.get(), "%");
    DatabaseRecord record;
    DatabaseReader::Status status;
    // Good records before the break are passed over, as in the third and fourth cases; the
    // assertion after the loop tells BROKEN from END.
    while ((status = reader.next(record)) == DatabaseReader::Status::RECORD) {
    }
    ASSERT_EQ(status, DatabaseReader::Status::BROKEN);
    EXPECT_EQ(reader.error_line(), c.line);
    EXPECT_EQ(reader.error(), c.error);
  }
}

}  // namespace
}  // namespace varno
