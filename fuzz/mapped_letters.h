// The example language again in a UTF-8 run, with its letters a-z written
// as characters of one to four bytes. A mapping turns every byte of a text
// into one character: a letter into its mapped character, any other ASCII
// byte into itself, a byte from 0x80 up into U+0100 and on (valid UTF-8 and
// never a letter). So a lexicon and its words, mapped alike, must give the
// 8-bit run's analyses mapped the same way.
//
// Each mapping keeps the order of the letters' values, and all of them stay
// above '+' and the NULL symbol '0' (left as they are): the search trees
// order a node's letters by value, and so the analyses come in one order.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/utf8.h"
#include "fuzz_support.h"
#include "lexicon/language.h"
#include "recognizer/recognition_result.h"
#include "rules/rules_loader.h"

namespace varno::fuzz {

enum class LetterWidth : std::uint8_t { ONE, TWO, THREE, FOUR, MIXED };
inline constexpr int LETTER_WIDTH_COUNT = 5;

// The mapping an input byte chooses.
inline LetterWidth letter_width_of(std::uint8_t byte) {
  return static_cast<LetterWidth>(byte % LETTER_WIDTH_COUNT);
}

// Cyrillic а-щ (two bytes), Georgian ა-ჩ (three), Deseret 𐐨-𐑁 (four): none
// has a decomposition or composes with a neighbour, so every mapped text is
// in NFC. MIXED takes a-h from the first, i-q from the second, r-z from the
// third.
inline char32_t mapped_letter(LetterWidth width, int letter) {
  constexpr std::array<char32_t, 3> FIRST = {0x0430, 0x10D0, 0x10428};
  switch (width) {
    case LetterWidth::ONE:
      return U'a' + static_cast<char32_t>(letter);
    case LetterWidth::TWO:
    case LetterWidth::THREE:
    case LetterWidth::FOUR:
      return FIRST[static_cast<std::size_t>(width) - 1] + static_cast<char32_t>(letter);
    case LetterWidth::MIXED:
      return FIRST[static_cast<std::size_t>(letter < 8    ? 0
                                            : letter < 17 ? 1
                                                          : 2)] +
             static_cast<char32_t>(letter);
  }
  std::abort();
}

inline std::string map_text(std::string_view text, LetterWidth width) {
  std::string out;
  out.reserve(text.size() * 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'a' && byte <= 'z') {
      append_char(out, mapped_letter(width, byte - 'a'));
    } else if (byte >= 0x80) {
      append_char(out, 0x0100 + (byte - 0x80u));
    } else {
      out += c;
    }
  }
  return out;
}

// True when `mapped` are the `results` of the 8-bit run, mapped.
inline bool are_mapped(const RecognitionResults& mapped, const RecognitionResults& results,
                       LetterWidth width) {
  if (mapped.size() != results.size()) return false;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (mapped[i].lexical_form != map_text(results[i].lexical_form, width) ||
        mapped[i].gloss != map_text(results[i].gloss, width)) {
      return false;
    }
  }
  return true;
}

// The rules of the example language with its letters mapped, loaded in
// UTF-8 once per mapping. Its keywords and the subset name V are capitals,
// its NULL, ANY and BOUNDARY symbols no letters: they stay as they are.
inline const Language& mapped_example_rules(LetterWidth width) {
  static const std::array<Language, LETTER_WIDTH_COUNT> languages = [] {
    std::array<Language, LETTER_WIDTH_COUNT> loaded;
    std::ifstream file(VARNO_EXAMPLES_DIR "/tiru.rul", std::ios::binary);
    if (!file) std::abort();
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (int w = 0; w < LETTER_WIDTH_COUNT; ++w) {
      MemoryFileSystem files;
      files.add_file("mapped.rul", map_text(text, static_cast<LetterWidth>(w)));
      if (!load_rules(files, "mapped.rul", loaded[static_cast<std::size_t>(w)].rules, ';', sink(),
                      true, Encoding::UTF8)) {
        std::abort();
      }
    }
    return loaded;
  }();
  return languages[static_cast<std::size_t>(width)];
}

}  // namespace varno::fuzz
