// The comment-stripping, line-counting token reader of the rules file and
// the lexicon file.
//
// A reader works on one open stream it does not own, and reads it ahead in
// blocks, so nothing else may read that stream meanwhile. It yields a line at
// a time: the comment character cuts a line, trailing and leading
// white space goes, and a line that held only a comment is skipped (but
// counted). Tokens are runs of bytes between delimiter bytes; the loaders use
// WHITESPACE as delimiters, so line ends separate tokens like blanks.
//
// Views returned by read_line, tokens_from, next_on_line, rest_of_line and
// next_token point into the reader's line buffer and stay valid until the
// next call of read_line (directly or through next_token reading a line).
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/encoding.h"

namespace varno {

// The six white-space bytes: space, tab, line feed, vertical tab, form feed,
// carriage return. Bytes from 128 up are never white space.
inline constexpr std::string_view WHITESPACE = " \t\n\v\f\r";

// The longest line a grammar file may hold, its line feed not counted.
inline constexpr std::size_t MAX_LINE_BYTES = 16'777'216;

// A place in a file as a reader of it sees the file: a line (from 1; 0 for
// nowhere) and a byte of that physical line as physical_line() holds it.
struct LinePlace {
  int line = 0;
  std::size_t byte = 0;
};

class TokenReader {
 public:
  // `comment_char` is a byte value 0-255 (in UTF-8, a character); any other
  // value means no comment character. A UTF-8 reader passes over a byte-order mark at the start of
  // the file and stops, as at the end of the file, at the first line that
  // is not valid UTF-8 (see invalid_utf8_column).
  TokenReader(std::FILE* file, int comment_char, Encoding encoding = Encoding::BYTES);

  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;

  // The next meaningful line, or nothing at the end of the file. Adds 1 to
  // the line counter for every physical line read, skipped comment lines and
  // the read that meets the end of the file included. A NUL byte ends the
  // line's text, as a comment would but without skipping the line. Leaves
  // no token cursor: the previous line is gone. A line longer than
  // MAX_LINE_BYTES ends the reading as the end of the file would, with
  // line_too_long() set and line() on that line.
  std::optional<std::string_view> read_line();

  // Sets the token cursor to `text` (a view into the current line) and cuts
  // a token from it.
  std::optional<std::string_view> tokens_from(std::string_view text,
                                              std::string_view delimiters = WHITESPACE);

  // Sets the token cursor to `text` without cutting anything.
  void set_cursor(std::string_view text);

  // Cuts the next token from the cursor; never reads another line. Nothing
  // when there is no cursor or only delimiters are left (the cursor then
  // stays at the end of the line).
  std::optional<std::string_view> next_on_line(std::string_view delimiters = WHITESPACE);

  // The text from the cursor to the end of the line; leaves no cursor.
  // Nothing when there is no cursor or it stands at the end of the line.
  std::optional<std::string_view> rest_of_line();

  // The next whitespace-separated token of the file, reading lines as
  // needed; nothing at the end of the file. line() is then the line of the
  // token returned.
  std::optional<std::string_view> next_token();

  // The place just after `token`, a view into the current line.
  LinePlace place_after(std::string_view token) const {
    return {line_, static_cast<std::size_t>(token.data() - buffer_.data()) + token.size()};
  }

  // Reads the lines up to the line of `place` and puts the cursor at its
  // byte (at the start of the line's text when the byte comes before it),
  // so that next_token goes on from there; false when no such line is read.
  bool resume_at(LinePlace place);

  // Number of physical lines read so far (0 before the first read).
  int line() const { return line_; }

  // True once a line longer than MAX_LINE_BYTES was met; nothing more is
  // read then.
  bool line_too_long() const { return line_too_long_; }

  // The column (in characters, from 1) of the first invalid UTF-8 sequence
  // of line() once a UTF-8 reader stopped there; 0 while it has not.
  int invalid_utf8_column() const { return invalid_utf8_column_; }

  // True when either the line or the UTF-8 check stopped the reading.
  bool stopped() const { return line_too_long_ || invalid_utf8_column_ != 0; }

  // True when the file starts with a UTF-8 byte-order mark (in either
  // encoding; an 8-bit reader keeps it as part of the first line).
  bool starts_with_bom() const { return starts_with_bom_; }

  // The whole current physical line as read, comments included (until the
  // next read_line).
  std::string_view physical_line() const { return buffer_; }

 private:
  bool read_physical_line();
  bool read_raw_line();

  std::FILE* file_;
  int comment_char_;
  // Bytes read from the file ahead of the current line.
  std::array<char, 16384> chunk_;
  std::size_t chunk_pos_ = 0;
  std::size_t chunk_end_ = 0;
  int line_ = 0;
  bool line_too_long_ = false;
  bool utf8_;
  int invalid_utf8_column_ = 0;
  bool starts_with_bom_ = false;
  std::string comment_bytes_;  // UTF-8: a comment character from 128 up
  std::string buffer_;
  std::string_view cursor_;
  bool has_cursor_ = false;
};

}  // namespace varno
