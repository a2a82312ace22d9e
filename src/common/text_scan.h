// The white-space predicate and the two token scanners that every
// line-oriented parser of the program uses.
//
// Bytes are classified by value, never through <cctype>: every byte of 128
// or more is an ordinary letter of the text's code page, whatever the locale.
#pragma once

#include <string_view>

namespace varno {

// Tab, line feed, vertical tab, form feed, carriage return and space.
constexpr bool is_white(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
constexpr bool is_white(char c) { return is_white(static_cast<unsigned char>(c)); }

// The suffix of `s` that starts at its first non-white byte (empty when `s`
// holds only white space).
std::string_view skip_white(std::string_view s);

// Takes the first token (a run of non-white bytes after any leading white
// space) off the front of `rest` and returns it; `rest` then starts at the
// first non-white byte after the token. An empty or all-white `rest` gives an
// empty token and an empty `rest`.
std::string_view cut_token(std::string_view& rest);

}  // namespace varno
