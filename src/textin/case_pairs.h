// Capitalisation: the extra lower/upper-case pairs of the \luwfc fields, the
// letter tests and lower-case mapping built on them, and fold_case, which
// gives a word its capitalisation code and lower-cases it.
//
// The ASCII letters pair up as usual; a byte of 128 or more is a letter, a
// capital or a partner only through the pairs. In a UTF-8 run a character is
// a code point, the letters are the cased ones and they pair by Unicode's
// simple case mappings, except that a pair replaces the default pairs of its
// two characters (a Turkish grammar pairs i with U+0130 and U+0131 with I).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/encoding.h"

namespace varno {

struct TextControl;

// At most this many word-formation characters.
inline constexpr std::size_t MAX_WORD_CHARS = 255;

// Codes of fold_case: 0 (lower case first letter, no letters, or capitals
// not noted), CAP_FIRST, CAP_ALL, or a mask above 4 with bit i+1 set for a
// capital at letter position i (1 to 13) when a later letter is a capital.
inline constexpr std::int16_t CAP_FIRST = 1;
inline constexpr std::int16_t CAP_ALL = 2;

// Collects the pairs while the text-input control file is read.
class CasePairBuilder {
 public:
  CasePairBuilder() = default;
  // A UTF-8 builder takes code points and keeps its halves in UTF-8.
  explicit CasePairBuilder(Encoding encoding) : utf8_(encoding == Encoding::UTF8) {}

  // Empties both halves.
  void start_case_pairs();
  // Takes one \luwfc field (lower character then its capital, white space
  // passed over), appends every accepted pair's two characters to
  // `word_chars` (without testing for duplicates) and writes its
  // "\nWarning: " messages to `notices`. Halves already taken by earlier
  // pairs are refused.
  void add_case_pairs(std::string_view text, std::string& word_chars, std::FILE* notices);
  // Stores the pairs in `control` and, when there are any, lists them on
  // `listing` (none: no listing).
  void finish_case_pairs(TextControl& control, std::FILE* listing) const;

  const std::string& lower() const { return lower_; }
  const std::string& upper() const { return upper_; }

 private:
  // The next character of `text` from `i` on that is not passed over, or 0
  // at its end; its bytes are left in `bytes`.
  char32_t next_char(std::string_view text, std::size_t& i, std::string_view& bytes) const;
  bool utf8_ = false;
  std::string lower_;
  std::string upper_;
  std::vector<char32_t> lower_codes_;  // the halves as characters
  std::vector<char32_t> upper_codes_;
};

// The letter tests and lower-case mapping of one set of pairs, as lookup
// tables: the word reader folds every word through them.
class CaseMap {
 public:
  // ASCII letters only.
  CaseMap();
  // ASCII letters and the pairs special_lower[i]/special_upper[i].
  CaseMap(std::string_view special_lower, std::string_view special_upper);
  // The same in `encoding`: in UTF-8 the pair strings hold characters.
  CaseMap(std::string_view special_lower, std::string_view special_upper, Encoding encoding);

  bool is_word_letter(unsigned char c) const { return (flags_[c] & LETTER) != 0; }
  bool is_upper_letter(unsigned char c) const { return (flags_[c] & UPPER) != 0; }

  // Returns the capitalisation code of `word` and lower-cases it in place.
  // With `note_capitals` off the code is 0 and the word is left as it is.
  std::int16_t fold_case(std::string& word, bool note_capitals, bool mark_internal_caps) const;

  // fold_case for a valid UTF-8 word of a UTF-8 map: letters are the cased
  // characters (title-case digraphs count as capitals) and the pairs. The
  // lower-cased word is built in `scratch` and swapped in.
  std::int16_t fold_case_utf8(std::string& word, bool note_capitals, bool mark_internal_caps,
                              std::string& scratch) const;

 private:
  static constexpr std::uint8_t LETTER = 1;
  static constexpr std::uint8_t UPPER = 2;
  // The flags and the lower case of a character of a UTF-8 map.
  std::uint8_t flags_of(char32_t c) const;
  char32_t lower_of(char32_t c) const;
  std::array<std::uint8_t, 256> flags_{};
  std::array<unsigned char, 256> lower_{};
  // UTF-8: the pairs as characters, sorted by character: a character's
  // partner's lower case, its flags. Characters below 128 are also in
  // ascii_lower_ and flags_.
  struct PairedChar {
    char32_t code;
    char32_t lower;
    std::uint8_t flags;
  };
  std::vector<PairedChar> paired_;
  std::array<char32_t, 128> ascii_lower_{};
};

// Appends `c` to `word_chars` unless MAX_WORD_CHARS are already held; a
// character that is not yet among them is then dropped with a
// "\nSETUP TEXT: " notice. True when it was appended.
bool append_word_char(std::string& word_chars, char c, std::FILE* notices);

}  // namespace varno
