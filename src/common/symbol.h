// A grammar's symbols as numbers: the byte value (0-255) in an 8-bit run,
// the Unicode code point in a UTF-8 run. Names, glosses and forms stay the
// text they were written as; these helpers turn a token into its symbols
// and a symbol back into the text that messages and results show.
#pragma once

#include <string>
#include <string_view>

#include "common/encoding.h"
#include "common/messages.h"

namespace varno {

using Symbol = char32_t;
using SymbolString = std::u32string;
using SymbolView = std::u32string_view;

// The symbols of `text`: a symbol per byte in an 8-bit run, per character in
// a UTF-8 run (an invalid sequence gives one INVALID_CHAR per maximal
// subpart). Replaces the contents of `out`.
void decode_symbols(std::string_view text, Encoding encoding, SymbolString& out);
SymbolString decode_symbols(std::string_view text, Encoding encoding);

// Appends the text of `symbol`: one byte in an 8-bit run, its UTF-8 form in
// a UTF-8 run (nothing for a value that has none).
void append_symbol(std::string& out, Symbol symbol, Encoding encoding);
std::string encode_symbols(SymbolView symbols, Encoding encoding);

// The bytes of the first character of `text`: one byte in an 8-bit run, the
// whole character (or invalid subpart) in a UTF-8 run; empty for no text.
std::string_view first_character(std::string_view text, Encoding encoding);

// Takes every `symbol` (a symbol's text; nothing when it is empty) out of
// `text` from byte `from` on. In UTF-8 text a character's sequence is met
// only where a character starts.
void remove_symbol_text(std::string& text, std::string_view symbol, std::size_t from = 0);

// The text of `symbol` for a %c conversion of a numbered message.
SymbolText symbol_text(Symbol symbol, Encoding encoding);

}  // namespace varno
