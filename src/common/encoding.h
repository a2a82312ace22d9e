// The encoding of a run: how every file of the run is read and written.
//
// A run is 8-bit (a character is one byte) unless its control file says
// `\encoding UTF-8`; the choice is made once at start-up and every reader
// consults it. This header also holds the hint that an 8-bit load error
// gives when the grammar file looks like UTF-8.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"

namespace varno {

enum class Encoding { BYTES, UTF8 };

// The encoding that an `\encoding` field names: "UTF-8", "utf-8", "UTF8" or
// "utf8"; nothing for any other text.
std::optional<Encoding> encoding_named(std::string_view name);

// The bytes that stand for one character of a run in `encoding`: the byte
// `character` (below 256) of an 8-bit run, the UTF-8 form of a UTF-8 run's.
std::string character_text(char32_t character, Encoding encoding);

// True for a token that holds a character of more than one byte and is
// valid UTF-8 throughout: what a UTF-8 file read as 8-bit shows.
bool is_multibyte_utf8(std::string_view token);

// Whether an 8-bit load error whose message is `format` with the arguments
// `args` (ints and NUL-terminated strings, in the order of the
// conversions) is about UTF-8 text on the line `line`: a %s argument that is
// a multi-byte UTF-8 token, or a %c byte from 0x80 up on a line that is
// valid UTF-8.
template <class... Args>
bool error_is_about_utf8(const char* format, std::string_view line, Args... args);

// Writes the hint line after such an error, or after any error about a file
// that starts with a UTF-8 byte-order mark: "VARNO: %s looks like UTF-8;
// \encoding UTF-8 in the control file reads it so\n".
void write_utf8_hint(std::FILE* err, const std::string& file_name);

namespace encoding_detail {

struct MessageArg {
  bool is_text;
  int number;
  const char* text;
};
inline MessageArg message_arg(int number) { return {false, number, nullptr}; }
inline MessageArg message_arg(const char* text) { return {true, 0, text}; }
// An 8-bit run's symbol text is the one byte a %c would print.
inline MessageArg message_arg(const SymbolText& symbol) {
  return {false, static_cast<unsigned char>(symbol.text[0]), nullptr};
}
bool args_about_utf8(const char* format, std::string_view line, const MessageArg* args,
                     std::size_t count);

}  // namespace encoding_detail

template <class... Args>
bool error_is_about_utf8(const char* format, std::string_view line, Args... args) {
  if constexpr (sizeof...(Args) == 0) {
    return false;
  } else {
    const encoding_detail::MessageArg list[] = {encoding_detail::message_arg(args)...};
    return encoding_detail::args_about_utf8(format, line, list, sizeof...(Args));
  }
}

}  // namespace varno
