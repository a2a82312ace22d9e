/*
 * Converts between text and symbol numbers, the encoding choosing the path: in an 8-bit run bytes
 * map one to one, in a UTF-8 run the helpers of utf8.h do the work. Nothing is kept between calls.
 */
#include "common/symbol.h"

#include <algorithm>

#include "common/utf8.h"

namespace varno {

void decode_symbols(std::string_view text, Encoding encoding, SymbolString& out) {
  out.clear();
  if (encoding == Encoding::BYTES) {
    // Without the unsigned cast, a byte such as 0xE9 would sign-extend where char is signed
    // instead of giving 233.
    for (const char c : text) out.push_back(static_cast<unsigned char>(c));
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar decoded = decode_char(text, at);
    out.push_back(decoded.code);
    at += decoded.length;
  }
}

SymbolString decode_symbols(std::string_view text, Encoding encoding) {
  SymbolString symbols;
  decode_symbols(text, encoding, symbols);
  return symbols;
}

void append_symbol(std::string& out, Symbol symbol, Encoding encoding) {
  if (encoding == Encoding::BYTES) {
    out.push_back(static_cast<char>(symbol));
  } else {
    append_char(out, symbol);
  }
}

std::string encode_symbols(SymbolView symbols, Encoding encoding) {
  std::string text;
  for (const Symbol symbol : symbols) append_symbol(text, symbol, encoding);
  return text;
}

std::string_view first_character(std::string_view text, Encoding encoding) {
  if (text.empty()) return text;
  return text.substr(0, encoding == Encoding::BYTES ? 1 : decode_char(text, 0).length);
}

void remove_symbol_text(std::string& text, std::string_view symbol, std::size_t from) {
  if (symbol.empty() || from >= text.size()) return;
  if (symbol.size() == 1) {
    text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), symbol[0]),
               text.end());
    return;
  }
  std::size_t kept = from;
  for (std::size_t at = from; at < text.size();) {
    if (text.compare(at, symbol.size(), symbol) == 0) {
      at += symbol.size();
    } else {
      text[kept++] = text[at++];
    }
  }
  text.resize(kept);
}

SymbolText symbol_text(Symbol symbol, Encoding encoding) {
  // Zeroed first, since the 8-bit branch writes only one byte.
  SymbolText text{};
  if (encoding == Encoding::BYTES) {
    text.text[0] = static_cast<char>(symbol);
  } else {
    encode_char(symbol, text.text);
  }
  return text;
}

}  // namespace varno
