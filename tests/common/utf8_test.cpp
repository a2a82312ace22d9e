#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace varno {
namespace {

TEST(DecodeChar, Cases) {
  struct Case {
    std::string bytes;
    char32_t code;
    std::uint32_t length;
  };
  const Case cases[] = {
      {"a", 'a', 1},
      {std::string("\0", 1), 0, 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xC3\xA4", 0xE4, 2},  // a with diaeresis
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE2\x82\xAC", 0x20AC, 3},  // euro sign
      {"\xED\x9F\xBF", 0xD7FF, 3},  // just below the surrogates
      {"\xEE\x80\x80", 0xE000, 3},  // just above them
      {"\xEF\xBB\xBF", 0xFEFF, 3},  // byte-order mark
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF0\x90\x90\x80", 0x10400, 4},  // Deseret capital long i
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC3\xA4z", 0xE4, 2},  // the next byte is not taken
      // Invalid: the length passes over the maximal subpart.
      {"\x80", INVALID_CHAR, 1},  // a lone continuation byte
      {"\xBF\x80", INVALID_CHAR, 1},
      {"\xC0\x80", INVALID_CHAR, 1},          // overlong NUL
      {"\xC1\xBF", INVALID_CHAR, 1},          // overlong 7F
      {"\xE0\x80\x80", INVALID_CHAR, 1},      // overlong NUL in three bytes
      {"\xE0\x9F\xBF", INVALID_CHAR, 1},      // overlong 7FF
      {"\xED\xA0\x80", INVALID_CHAR, 1},      // surrogate D800
      {"\xED\xBF\xBF", INVALID_CHAR, 1},      // surrogate DFFF
      {"\xF0\x8F\xBF\xBF", INVALID_CHAR, 1},  // overlong FFFF
      {"\xF4\x90\x80\x80", INVALID_CHAR, 1},  // 110000
      {"\xF5\x80\x80\x80", INVALID_CHAR, 1},
      {"\xF8\x88\x80\x80\x80", INVALID_CHAR, 1},  // the old five-byte form
      {"\xFE", INVALID_CHAR, 1},
      {"\xFF", INVALID_CHAR, 1},
      {"\xC3", INVALID_CHAR, 1},  // cut short by the end
      {"\xC3z", INVALID_CHAR, 1},
      {"\xE2\x82", INVALID_CHAR, 2},
      {"\xE2\x82z", INVALID_CHAR, 2},
      {"\xE2\x82\xC3\xA4", INVALID_CHAR, 2},  // a new lead byte ends the subpart
      {"\xF0\x90\x90", INVALID_CHAR, 3},
      {"\xF0\x90\x90z", INVALID_CHAR, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const DecodedChar d = decode_char(c.bytes, 0);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.valid(), c.code != INVALID_CHAR);
  }
}

TEST(DecodeChar, AtAPositionAndAtTheEnd) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC";
  EXPECT_EQ(decode_char(text, 1).code, 0xE4u);
  EXPECT_EQ(decode_char(text, 3).code, 0x20ACu);
  EXPECT_EQ(decode_char(text, 2).code, INVALID_CHAR);  // inside a character
  EXPECT_EQ(decode_char(text, 2).length, 1u);
  EXPECT_EQ(decode_char(text, 6).length, 0u);
  EXPECT_EQ(decode_char(text, 60).length, 0u);
  // A view that ends inside a character never reads past its end.
  EXPECT_EQ(decode_char(std::string_view(text).substr(0, 5), 3).length, 2u);
}

// Every code point encodes to the length its range calls for and decodes
// back; surrogates and codes above U+10FFFF do not encode.
TEST(EncodeChar, EveryCodePointRoundTrips) {
  for (char32_t code = 0; code <= 0x110001; ++code) {
    char bytes[4];
    const std::size_t length = encode_char(code, bytes);
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      ASSERT_EQ(length, 0u) << static_cast<std::uint32_t>(code);
      continue;
    }
    const std::size_t expected = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    ASSERT_EQ(length, expected) << static_cast<std::uint32_t>(code);
    const DecodedChar d = decode_char(std::string_view(bytes, length), 0);
    ASSERT_EQ(d.code, code);
    ASSERT_EQ(d.length, length) << static_cast<std::uint32_t>(code);
  }
  std::string text = "x";
  EXPECT_FALSE(append_char(text, 0xD800));
  EXPECT_FALSE(append_char(text, 0x110000));
  EXPECT_EQ(text, "x");
}

// Checks every sequence led by a byte from 0x80 up, against the encoder: what
// decodes as valid is the shortest form of its code, and an invalid result
// passes over exactly the longest start of some valid form.
TEST(DecodeChar, AgreesWithTheEncoderOnEveryThreeByteSequence) {
  // starts[n] holds every n-byte start (n = 1 to 3) of the encoding of some
  // code point, as the bytes packed into an integer.
  std::vector<std::vector<bool>> starts(4);
  for (int n = 1; n <= 3; ++n) starts[n].assign(std::size_t{1} << (8 * n), false);
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    char bytes[4];
    const std::size_t length = encode_char(code, bytes);
    std::uint32_t packed = 0;
    for (std::size_t n = 1; n <= length && n <= 3; ++n) {
      packed = (packed << 8) | static_cast<unsigned char>(bytes[n - 1]);
      starts[n][packed] = true;
    }
  }
  // The fourth byte only matters after a lead of a four-byte form.
  const std::vector<std::uint8_t> tails = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90,
                                           0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  const std::vector<std::uint8_t> one_tail = {0x41};
  for (std::uint32_t packed = 0x800000; packed <= 0xFFFFFF; ++packed) {
    for (const std::uint8_t tail : (packed >> 16) >= 0xF0 ? tails : one_tail) {
      const char bytes[4] = {static_cast<char>(packed >> 16), static_cast<char>(packed >> 8),
                             static_cast<char>(packed), static_cast<char>(tail)};
      const DecodedChar d = decode_char(std::string_view(bytes, 4), 0);
      if (d.valid()) {
        char again[4];
        ASSERT_EQ(encode_char(d.code, again), d.length) << packed;
        ASSERT_EQ(std::string_view(again, d.length), std::string_view(bytes, d.length)) << packed;
        continue;
      }
      ASSERT_GE(d.length, 1u);
      ASSERT_LE(d.length, 3u);
      const std::uint32_t taken = packed >> (8 * (3 - d.length));
      if (d.length > 1) {
        ASSERT_TRUE(starts[d.length][taken]) << packed;
      }
      if (d.length < 3) {
        const std::uint32_t longer = packed >> (8 * (2 - d.length));
        ASSERT_FALSE(starts[d.length + 1][longer]) << packed;
      } else {
        // Three bytes were a start: the fourth is no continuation byte.
        ASSERT_NE(tail & 0xC0, 0x80) << packed;
      }
    }
  }
}

TEST(CountChars, ColumnAndPrefix) {
  // a, a with diaeresis, euro sign, Deseret capital long i: 1, 2, 3, 4 bytes.
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x90\x90\x80";
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("abc"), 3u);
  EXPECT_EQ(count_chars(text), 4u);
  struct Case {
    std::size_t offset;
    std::size_t column;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{3, 3}, Case{6, 4}, Case{10, 5}, Case{99, 5}}) {
    EXPECT_EQ(column_of(text, c.offset), c.column) << c.offset;
  }
  struct Cut {
    std::size_t chars;
    std::size_t bytes;
  };
  for (const Cut c : {Cut{0, 0}, Cut{1, 1}, Cut{2, 3}, Cut{3, 6}, Cut{4, 10}, Cut{5, 10}}) {
    EXPECT_EQ(prefix_bytes(text, c.chars), c.bytes) << c.chars;
  }
}

TEST(FirstInvalid, Cases) {
  struct Case {
    std::string text;
    std::size_t expected;
  };
  const std::size_t valid = std::string_view::npos;
  const Case cases[] = {
      {"", valid},
      {"plain ASCII text of more than eight bytes", valid},
      {"\xEF\xBB\xBFp\xC3\xA4iv\xC3\xA4", valid},  // byte-order mark and a word
      {"\xF0\x90\x90\x80\xF0\x90\x90\xA8", valid},
      {"\xFF", 0},
      {"a\xC3", 1},                 // cut short at the end
      {"abcdefgh\xED\xA0\x80", 8},  // surrogate after one block
      {"abcdefghijklmnop"
       "q\xC0\x80",
       17},                                         // overlong after two blocks
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\x80", 8},  // stray continuation byte
      {"p\xC3\xA4iv\xE4", 5},                       // a Latin-1 byte in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(first_invalid(c.text), c.expected);
  }
}

TEST(AsciiPrefix, Cases) {
  struct Case {
    std::string text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"abc\x7F", 4},
      {"abc\x80", 3},
      {"\xC3\xA4", 0},
      {"abcdefgh", 8},
      {"abcdefghijk\xC3\xA4xyz", 11},  // after one block of eight
      {"abcdefg\xFFijklmnop", 7},      // inside the first block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(ascii_prefix(c.text), c.expected);
    EXPECT_EQ(is_ascii(c.text), c.expected == c.text.size());
  }
}

}  // namespace
}  // namespace varno
