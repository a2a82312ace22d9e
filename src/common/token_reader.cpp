#include "common/token_reader.h"

#include <algorithm>
#include <cstring>

#include "common/text_scan.h"
#include "common/utf8.h"

namespace varno {

namespace {

// A line buffer grown past this for one huge line is released before the
// next line, so one freak line does not pin its memory for the whole load.
constexpr std::size_t KEPT_BUFFER_BYTES = 1 << 20;

bool is_delimiter(char c, std::string_view delimiters) {
  return delimiters.find(c) != std::string_view::npos;
}

}  // namespace

TokenReader::TokenReader(std::FILE* file, int comment_char, Encoding encoding)
    : file_(file), comment_char_(comment_char), utf8_(encoding == Encoding::UTF8) {
  if (utf8_ && comment_char >= 0x80) {
    // A character of several bytes: found as a string.
    if (!append_char(comment_bytes_, static_cast<char32_t>(comment_char))) comment_char_ = -1;
  }
}

bool TokenReader::read_physical_line() {
  if (invalid_utf8_column_ != 0) return false;
  if (!read_raw_line()) return false;
  if (line_ == 1 && buffer_.starts_with(UTF8_BOM)) {
    starts_with_bom_ = true;
    if (utf8_) buffer_.erase(0, UTF8_BOM.size());
  }
  if (utf8_) {
    const std::size_t bad = first_invalid(buffer_);
    if (bad != std::string::npos) {
      invalid_utf8_column_ = static_cast<int>(column_of(buffer_, bad));
      return false;
    }
  }
  return true;
}

bool TokenReader::read_raw_line() {
  if (line_too_long_) return false;
  ++line_;
  if (buffer_.capacity() > KEPT_BUFFER_BYTES) buffer_ = std::string();
  buffer_.clear();
  bool got_any = false;
  for (;;) {
    if (chunk_pos_ == chunk_end_) {
      chunk_pos_ = 0;
      chunk_end_ = std::fread(chunk_.data(), 1, chunk_.size(), file_);
      if (chunk_end_ == 0) return got_any;
    }
    got_any = true;
    const char* start = chunk_.data() + chunk_pos_;
    const std::size_t available = chunk_end_ - chunk_pos_;
    const void* newline = std::memchr(start, '\n', available);
    const std::size_t length =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : available;
    // Stops before holding more: a device or an endless pipe has no line end.
    if (buffer_.size() + length > MAX_LINE_BYTES) {
      line_too_long_ = true;
      buffer_ = std::string();
      return false;
    }
    buffer_.append(start, length);
    if (newline) {
      chunk_pos_ += length + 1;
      return true;
    }
    chunk_pos_ = chunk_end_;
  }
}

std::optional<std::string_view> TokenReader::read_line() {
  has_cursor_ = false;
  cursor_ = {};
  for (;;) {
    if (!read_physical_line()) return std::nullopt;
    std::string_view text = buffer_;
    // The text of a line ends at a NUL byte, so that no symbol is ever 0
    // (the value that stands for an undeclared special symbol).
    text = text.substr(0, text.find('\0'));
    bool had_comment = false;
    if (!comment_bytes_.empty()) {
      const std::size_t at = text.find(comment_bytes_);
      if (at != std::string_view::npos) {
        text = text.substr(0, at);
        had_comment = true;
      }
    } else if (comment_char_ >= 0 && comment_char_ <= 255) {
      const std::size_t at = text.find(static_cast<char>(comment_char_));
      if (at != std::string_view::npos) {
        text = text.substr(0, at);
        had_comment = true;
      }
    }
    while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
    if (had_comment && text.empty()) continue;
    return skip_white(text);
  }
}

std::optional<std::string_view> TokenReader::tokens_from(std::string_view text,
                                                         std::string_view delimiters) {
  set_cursor(text);
  return next_on_line(delimiters);
}

void TokenReader::set_cursor(std::string_view text) {
  cursor_ = text;
  has_cursor_ = true;
}

std::optional<std::string_view> TokenReader::next_on_line(std::string_view delimiters) {
  if (!has_cursor_) return std::nullopt;
  // White space, the loaders' delimiters, is told by value: a search of the
  // delimiter string for every byte was most of a large lexicon's reading.
  std::size_t start = 0;
  std::size_t end = 0;
  if (delimiters == WHITESPACE) {
    while (start < cursor_.size() && is_white(cursor_[start])) ++start;
    end = start;
    while (end < cursor_.size() && !is_white(cursor_[end])) ++end;
  } else {
    while (start < cursor_.size() && is_delimiter(cursor_[start], delimiters)) ++start;
    end = start;
    while (end < cursor_.size() && !is_delimiter(cursor_[end], delimiters)) ++end;
  }
  if (start == cursor_.size()) {
    cursor_ = cursor_.substr(start);
    return std::nullopt;
  }
  const std::string_view token = cursor_.substr(start, end - start);
  // The delimiter that ends the token is consumed with it.
  cursor_ = cursor_.substr(end < cursor_.size() ? end + 1 : end);
  return token;
}

std::optional<std::string_view> TokenReader::rest_of_line() {
  if (!has_cursor_) return std::nullopt;
  has_cursor_ = false;
  const std::string_view rest = cursor_;
  cursor_ = {};
  if (rest.empty()) return std::nullopt;
  return rest;
}

bool TokenReader::resume_at(LinePlace place) {
  std::optional<std::string_view> text;
  do {
    text = read_line();
  } while (text && line_ < place.line);
  if (!text || line_ != place.line) return false;
  const auto start = static_cast<std::size_t>(text->data() - buffer_.data());
  const std::size_t skip = place.byte > start ? place.byte - start : 0;
  set_cursor(text->substr(std::min(skip, text->size())));
  return true;
}

std::optional<std::string_view> TokenReader::next_token() {
  std::optional<std::string_view> token;
  if (line_ != 0) token = next_on_line();
  while (!token) {
    const std::optional<std::string_view> text = read_line();
    if (!text) return std::nullopt;
    token = tokens_from(*text);
  }
  return token;
}

}  // namespace varno
