#include "common/token_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "common/file_handle.h"

namespace varno {
namespace {

// A read-only stream over `bytes` (which must outlive it).
FilePtr open_bytes(const std::string& bytes) {
  return FilePtr(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
}

// Every token with the line counter after it, then the counter at the end.
std::string dump_tokens(const std::string& bytes, int comment_char = ';') {
  FilePtr file = open_bytes(bytes);
  TokenReader reader(file.get(), comment_char);
  std::string out;
  while (std::optional<std::string_view> token = reader.next_token()) {
    out += std::string(*token) + "@" + std::to_string(reader.line()) + " ";
  }
  return out + "EOF@" + std::to_string(reader.line());
}

TEST(TokenReader, TokensAndLineCounts) {
  struct Case {
    std::string input;
    int comment_char;
    const char* expected;
  };
  const Case cases[] = {
      {"", ';', "EOF@1"},
      {"  ;note\nabc;def\n", ';', "abc@2 EOF@3"},
      {";only\n  ; comments\n", ';', "EOF@3"},
      {"\n\nx\n", ';', "x@3 EOF@4"},
      {"a\nb\nc", ';', "a@1 b@2 c@3 EOF@4"},
      {"a\nb\nc\n", ';', "a@1 b@2 c@3 EOF@4"},
      {"a b\r\n c\rd\n", ';', "a@1 b@1 c@2 d@2 EOF@3"},
      {"\v\f x\t\ty \n", ';', "x@1 y@1 EOF@2"},
      {"\xe9t\xe9 \x80\xff\n", ';', "\xe9t\xe9@1 \x80\xff@1 EOF@2"},
      {"a;b # c\nd # e\n", '#', "a;b@1 d@2 EOF@3"},
      {"x\xa7y\n\xa7\n", 0xa7, "x@1 EOF@3"},
      {"x;y\n", -1, "x;y@1 EOF@2"},
      // A NUL byte ends the text of its line; the line still counts.
      {std::string("ab\0cd ef\ngh\n", 12), ';', "ab@1 gh@2 EOF@3"},
      {std::string("\0;x\ny\n", 6), ';', "y@2 EOF@3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(dump_tokens(c.input, c.comment_char), c.expected);
  }
}

TEST(TokenReader, ReadLineSkipsCommentLinesButKeepsBlankOnes) {
  const std::string bytes = "  ;c\n\n  x y  ;z\n\t \nlast";
  FilePtr file = open_bytes(bytes);
  TokenReader reader(file.get(), ';');
  std::string out;
  while (std::optional<std::string_view> line = reader.read_line()) {
    out += "[" + std::string(*line) + "]@" + std::to_string(reader.line()) + " ";
  }
  EXPECT_EQ(out + "EOF@" + std::to_string(reader.line()), "[]@2 [x y]@3 []@4 [last]@5 EOF@6");
}

TEST(TokenReader, LinesHaveNoLengthLimit) {
  for (std::size_t length : {254u, 255u, 256u, 1000u, 3u << 20}) {
    SCOPED_TRACE(length);
    std::string token(length, 'q');
    token[length - 1] = 'z';
    const std::string bytes = token + " tail\nnext\n";
    FilePtr file = open_bytes(bytes);
    TokenReader reader(file.get(), ';');
    EXPECT_EQ(reader.next_token(), std::optional<std::string_view>(token));
    EXPECT_EQ(reader.next_token(), std::optional<std::string_view>("tail"));
    EXPECT_EQ(reader.next_token(), std::optional<std::string_view>("next"));
    EXPECT_EQ(reader.line(), 2);
  }
}

// A line longer than MAX_LINE_BYTES ends the reading like the end of the
// file, with the counter on that line; a line of exactly that length is
// read, and so is a longer file of shorter lines.
TEST(TokenReader, LineLongerThanTheBoundEndsTheReading) {
  const std::string longest(MAX_LINE_BYTES, 'q');
  const std::string bytes = "a\n" + longest + "\n" + longest + "q\nb\n";
  FilePtr file = open_bytes(bytes);
  TokenReader reader(file.get(), ';');
  EXPECT_EQ(reader.next_token(), std::optional<std::string_view>("a"));
  EXPECT_EQ(reader.next_token(), std::optional<std::string_view>(longest));
  EXPECT_FALSE(reader.line_too_long());
  EXPECT_EQ(reader.next_token(), std::nullopt);
  EXPECT_TRUE(reader.line_too_long());
  EXPECT_EQ(reader.line(), 3);
  EXPECT_EQ(reader.read_line(), std::nullopt);
  EXPECT_EQ(reader.line(), 3);
}

TEST(TokenReader, CursorOperations) {
  const std::string bytes = "  ab  cd ef\nsecond line\n";
  FilePtr file = open_bytes(bytes);
  TokenReader reader(file.get(), ';');
  using Text = std::optional<std::string_view>;

  // Before anything is read there is no cursor.
  EXPECT_EQ(reader.next_on_line(), std::nullopt);
  EXPECT_EQ(reader.rest_of_line(), std::nullopt);

  EXPECT_EQ(reader.next_token(), Text("ab"));
  // The blank that ended "ab" went with it.
  EXPECT_EQ(reader.rest_of_line(), Text(" cd ef"));
  EXPECT_EQ(reader.rest_of_line(), std::nullopt);
  EXPECT_EQ(reader.next_on_line(), std::nullopt);
  // With no cursor, next_token goes on with the next line.
  EXPECT_EQ(reader.next_token(), Text("second"));
  EXPECT_EQ(reader.next_on_line(), Text("line"));
  // At the end of the line the cursor stays there and yields nothing.
  EXPECT_EQ(reader.next_on_line(), std::nullopt);
  EXPECT_EQ(reader.rest_of_line(), std::nullopt);

  const std::string_view text = "a,b,,c,";
  EXPECT_EQ(reader.tokens_from(text, ","), Text("a"));
  EXPECT_EQ(reader.next_on_line(","), Text("b"));
  EXPECT_EQ(reader.rest_of_line(), Text(",c,"));
  EXPECT_EQ(reader.tokens_from("   ", WHITESPACE), std::nullopt);
  reader.set_cursor("x y");
  EXPECT_EQ(reader.rest_of_line(), Text("x y"));
  EXPECT_EQ(reader.next_token(), std::nullopt);
  EXPECT_EQ(reader.line(), 3);
}

}  // namespace
}  // namespace varno
