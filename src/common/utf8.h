// UTF-8 byte strings: decoding and encoding one code point, counting
// characters, columns, and validation.
//
// A valid character is a code point up to U+10FFFF in its shortest form;
// surrogates (U+D800 to U+DFFF), overlong forms and code points above
// U+10FFFF are invalid. An invalid sequence is passed over by its maximal
// subpart: the longest start of a valid sequence that it holds, at least one
// byte, so that the byte after it is where a new character may begin. None of
// these functions allocates, except `append_char`, which grows its string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varno {

// The code that `decode_char` gives an invalid sequence: above every code point.
inline constexpr char32_t INVALID_CHAR = 0x110000;

// The byte-order mark, which a UTF-8 file may start with.
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

struct DecodedChar {
  char32_t code;         // the code point, or INVALID_CHAR
  std::uint32_t length;  // bytes taken: of the character, or of the invalid subpart
  constexpr bool valid() const { return code < INVALID_CHAR; }
};

// The slow path of `decode_char`, for a byte from 0x80 up.
DecodedChar decode_multibyte(std::string_view text, std::size_t pos);

// The character that starts at byte `pos` of `text`. The length is at least 1
// while `pos` is inside `text`; at or past its end the result is INVALID_CHAR
// with length 0.
inline DecodedChar decode_char(std::string_view text, std::size_t pos) {
  if (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) return {byte, 1};
  }
  return decode_multibyte(text, pos);
}

// Writes the UTF-8 form of `code` to `out` (room for 4 bytes) and returns its
// length; a surrogate or a code above U+10FFFF writes nothing and gives 0.
std::size_t encode_char(char32_t code, char* out);

// Appends the UTF-8 form of `code` to `text`; false, with `text` unchanged,
// for a code that `encode_char` refuses.
bool append_char(std::string& text, char32_t code);

// The number of characters of a valid UTF-8 string (of a string with invalid
// bytes: the number of bytes that are not continuation bytes).
std::size_t count_chars(std::string_view text);

// The column, counted in characters from 1, of the character that starts at
// byte `offset` of `text`, whose bytes before `offset` are valid UTF-8. An
// offset at or past the end gives the column after the last character.
std::size_t column_of(std::string_view text, std::size_t offset);

// The byte length of the first `chars` characters of a valid UTF-8 string
// (its whole length when it has fewer), for cutting a text to a number of
// characters.
std::size_t prefix_bytes(std::string_view text, std::size_t chars);

// The offset of the first byte of the first invalid sequence of `text`, or
// std::string_view::npos when the whole text is valid UTF-8.
std::size_t first_invalid(std::string_view text);

// The length of the run of bytes below 0x80 that `text` starts with.
std::size_t ascii_prefix(std::string_view text);

// True when every byte of `text` is below 0x80.
inline bool is_ascii(std::string_view text) { return ascii_prefix(text) == text.size(); }

}  // namespace varno
