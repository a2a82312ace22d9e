// The input of the fuzz targets that search with a fuzzed lexicon on the
// fixed rules of the example language: a lexicon file, a line "----", then
// one word per line. Lexicons that do not load are passed over, so the
// searches only ever see loaded ones. The lexicon loads 8-bit and, with its
// letters mapped (mapped_letters.h), in UTF-8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "fuzz_support.h"
#include "lexicon/language.h"
#include "lexicon/lexicon_loader.h"
#include "mapped_letters.h"
#include "rules/rules_loader.h"

namespace varno::fuzz {

// The rules of the example language, loaded once; VARNO_EXAMPLES_DIR names
// its folder.
inline const Language& example_rules() {
  static const Language rules_only = [] {
    Language language;
    const std::string file = VARNO_EXAMPLES_DIR "/tiru.rul";
    if (!load_rules(file, language.rules, ';', sink())) std::abort();
    return language;
  }();
  return rules_only;
}

struct FuzzedInput {
  std::string_view lexicon;
  std::string_view word_lines;
};

// The input cut at its "----" line, or nothing when it has none.
inline std::optional<FuzzedInput> split_fuzzed_input(std::string_view input) {
  constexpr std::string_view WORDS_SEPARATOR = "\n----\n";
  const std::size_t cut = input.find(WORDS_SEPARATOR);
  if (cut == std::string_view::npos) return std::nullopt;
  return FuzzedInput{input.substr(0, cut), input.substr(cut + WORDS_SEPARATOR.size())};
}

// Loads `lexicon` into `language` (the rules of `rules_only` and that
// lexicon), read in the rules' encoding; false when it does not load.
inline bool load_lexicon_text(std::string lexicon, const Language& rules_only, Language& language) {
  MemoryFileSystem files;
  files.add_file("main.lex", std::move(lexicon));
  language = rules_only;
  return load_lexicon(files, "main.lex", language, ';', sink(), true, rules_only.rules.encoding);
}

// The first `count` word lines.
inline std::vector<std::string_view> first_lines(std::string_view lines, int count) {
  std::vector<std::string_view> first;
  while (static_cast<int>(first.size()) < count && !lines.empty()) {
    const std::size_t end = lines.find('\n');
    first.push_back(lines.substr(0, end));
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
  }
  return first;
}

// The input's lexicon on the example's rules, 8-bit, and mapped as the
// input's last byte chooses, in UTF-8. Recognizers keep references into it,
// so it stays where it was filled.
struct FuzzedLanguages {
  LetterWidth width;
  Language bytes;
  Language mapped;
  std::string_view word_lines;
};

// Fills `languages` from the input and returns true, or false when the input
// has no "----" line or its lexicon does not load. The lexicon must load in
// both encodings or in neither.
inline bool load_fuzzed_languages(std::string_view input, FuzzedLanguages& languages) {
  const std::optional<FuzzedInput> parts = split_fuzzed_input(input);
  if (!parts) return false;
  languages.width = letter_width_of(static_cast<std::uint8_t>(input.back()));
  languages.word_lines = parts->word_lines;
  const bool loaded =
      load_lexicon_text(std::string(parts->lexicon), example_rules(), languages.bytes);
  VARNO_FUZZ_CHECK(load_lexicon_text(map_text(parts->lexicon, languages.width),
                                     mapped_example_rules(languages.width),
                                     languages.mapped) == loaded);
  return loaded;
}

}  // namespace varno::fuzz
