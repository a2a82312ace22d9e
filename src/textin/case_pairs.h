// Capitalisation: the extra lower/upper-case pairs of the \luwfc fields, the
// letter tests and lower-case mapping built on them, and fold_case, which
// gives a word its capitalisation code and lower-cases it.
//
// The ASCII letters pair up as usual; a byte of 128 or more is a letter, a
// capital or a partner only through the pairs.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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
  std::string lower_;
  std::string upper_;
};

// The letter tests and lower-case mapping of one set of pairs, as lookup
// tables: the word reader folds every word through them.
class CaseMap {
 public:
  // ASCII letters only.
  CaseMap();
  // ASCII letters and the pairs special_lower[i]/special_upper[i].
  CaseMap(std::string_view special_lower, std::string_view special_upper);

  bool is_word_letter(unsigned char c) const { return (flags_[c] & LETTER) != 0; }
  bool is_upper_letter(unsigned char c) const { return (flags_[c] & UPPER) != 0; }
  unsigned char to_lower_letter(unsigned char c) const { return lower_[c]; }

  // Returns the capitalisation code of `word` and lower-cases it in place.
  // With `note_capitals` off the code is 0 and the word is left as it is.
  std::int16_t fold_case(std::string& word, bool note_capitals, bool mark_internal_caps) const;

 private:
  static constexpr std::uint8_t LETTER = 1;
  static constexpr std::uint8_t UPPER = 2;
  std::array<std::uint8_t, 256> flags_{};
  std::array<unsigned char, 256> lower_{};
};

// Appends `c` to `word_chars` unless MAX_WORD_CHARS are already held; a
// character that is not yet among them is then dropped with a
// "\nSETUP TEXT: " notice. True when it was appended.
bool append_word_char(std::string& word_chars, char c, std::FILE* notices);

}  // namespace varno
