#include "common/utf8.h"

#include <array>
#include <cstring>

namespace varno {
namespace {

// What a lead byte promises: the length of its sequence (0: no sequence
// starts with it) and the range its second byte must lie in. The narrowed
// ranges after E0, ED, F0 and F4 are what shut out overlong forms,
// surrogates and code points above U+10FFFF; every later byte is 80 to BF.
struct LeadByte {
  std::uint8_t length;
  std::uint8_t low;
  std::uint8_t high;
};

constexpr std::array<LeadByte, 256> make_lead_table() {
  std::array<LeadByte, 256> table{};
  for (int b = 0xC2; b <= 0xDF; ++b) table[b] = {2, 0x80, 0xBF};
  for (int b = 0xE0; b <= 0xEF; ++b) table[b] = {3, 0x80, 0xBF};
  table[0xE0].low = 0xA0;
  table[0xED].high = 0x9F;
  for (int b = 0xF0; b <= 0xF4; ++b) table[b] = {4, 0x80, 0xBF};
  table[0xF0].low = 0x90;
  table[0xF4].high = 0x8F;
  return table;
}

constexpr std::array<LeadByte, 256> LEAD = make_lead_table();

// The payload bits of a lead byte, by sequence length.
constexpr std::uint8_t LEAD_MASK[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};

}  // namespace

DecodedChar decode_multibyte(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {INVALID_CHAR, 0};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t available = text.size() - pos;
  const unsigned char first = bytes[0];
  if (first < 0x80) return {first, 1};
  const LeadByte lead = LEAD[first];
  if (lead.length == 0) return {INVALID_CHAR, 1};
  if (available < 2 || bytes[1] < lead.low || bytes[1] > lead.high) return {INVALID_CHAR, 1};
  char32_t code = static_cast<char32_t>(first & LEAD_MASK[lead.length]);
  code = (code << 6) | (bytes[1] & 0x3F);
  for (std::uint32_t i = 2; i < lead.length; ++i) {
    if (i >= available || (bytes[i] & 0xC0) != 0x80) return {INVALID_CHAR, i};
    code = (code << 6) | (bytes[i] & 0x3F);
  }
  return {code, lead.length};
}

std::size_t encode_char(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  if (code >= INVALID_CHAR) return 0;
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

bool append_char(std::string& text, char32_t code) {
  char bytes[4];
  const std::size_t length = encode_char(code, bytes);
  text.append(bytes, length);
  return length != 0;
}

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::size_t column_of(std::string_view text, std::size_t offset) {
  return count_chars(text.substr(0, offset)) + 1;
}

std::size_t prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == chars) return i;
    ++seen;
  }
  return text.size();
}

std::size_t ascii_prefix(std::string_view text) {
  std::size_t pos = 0;
  // Eight bytes at a time: the common case of every language file.
  for (; text.size() - pos >= 8; pos += 8) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + pos, 8);
    if ((block & 0x8080808080808080ull) != 0) break;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

std::size_t first_invalid(std::string_view text) {
  for (std::size_t pos = ascii_prefix(text); pos < text.size();) {
    const DecodedChar c = decode_char(text, pos);
    if (!c.valid()) return pos;
    pos += c.length;
    pos += ascii_prefix(text.substr(pos));
  }
  return std::string_view::npos;
}

}  // namespace varno
