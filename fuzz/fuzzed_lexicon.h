// The input of the fuzz targets that search with a fuzzed lexicon on the
// fixed rules of the example language: a lexicon file, a line "----", then
// one word per line. Lexicons that do not load are passed over, so the
// searches only ever see loaded ones.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "fuzz_support.h"
#include "lexicon/language.h"
#include "lexicon/lexicon_loader.h"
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

// Loads the input's lexicon into `language` (the example's rules and that
// lexicon) and returns the text of the word lines, or nothing when the
// input has no "----" line or its lexicon does not load.
inline std::optional<std::string_view> load_fuzzed_lexicon(std::string_view input,
                                                           Language& language) {
  constexpr std::string_view WORDS_SEPARATOR = "\n----\n";
  const std::size_t cut = input.find(WORDS_SEPARATOR);
  if (cut == std::string_view::npos) return std::nullopt;
  MemoryFileSystem files;
  files.add_file("main.lex", std::string(input.substr(0, cut)));
  language = example_rules();
  if (!load_lexicon(files, "main.lex", language, ';', sink())) return std::nullopt;
  return input.substr(cut + WORDS_SEPARATOR.size());
}

}  // namespace varno::fuzz
