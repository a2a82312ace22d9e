// Fuzzes the recognizer on the fixed rules of the example language with a
// fuzzed lexicon and fuzzed words. The input is a lexicon file, a line
// "----", then one word per line (the first four are used); a word line led
// by '!' is recognized with the trace on. Lexicons that do not load are
// passed over: the recognizer only ever sees loaded ones. Words are cut to
// eight characters, which keeps the runs with the trace on (where the
// recognizer remembers nothing) short. Each result must be a lexical form
// the lexicon's letters can spell.
//
// Each input runs again in UTF-8, its letters mapped as the input's last
// byte chooses (mapped_letters.h): the lexicon must load as it did 8-bit,
// and each mapped word give the 8-bit analyses mapped. The word's bytes as
// they stand, cut anywhere and perhaps invalid UTF-8, are recognized there
// too; where the letters stay ASCII they must give the 8-bit analyses.
#include <string>

#include "fuzzed_lexicon.h"
#include "recognizer/recognizer.h"

namespace {

constexpr std::size_t MAX_WORD_LENGTH = 8;
constexpr std::uint64_t FUZZ_STEP_BOUND = 200'000;

void check_spelled(const varno::RuleSet& rules, const varno::RecognitionResults& results) {
  for (const varno::RecognitionResult& result : results) {
    for (const varno::Symbol c : rules.symbols_of(result.lexical_form)) {
      VARNO_FUZZ_CHECK(rules.alphabet.find(c) != varno::SymbolString::npos);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using varno::fuzz::are_mapped;
  varno::fuzz::FuzzedLanguages languages;
  if (!varno::fuzz::load_fuzzed_languages(varno::fuzz::as_text(data, size), languages)) return -1;
  const varno::fuzz::LetterWidth width = languages.width;

  std::FILE* out = varno::fuzz::sink();
  varno::Recognizer recognizer(languages.bytes);
  varno::Recognizer mapped_recognizer(languages.mapped);
  // Replayed messages up to the full bound take seconds under the
  // sanitizers; a lower bound keeps every input within the time limit.
  recognizer.set_step_bound(FUZZ_STEP_BOUND);
  mapped_recognizer.set_step_bound(FUZZ_STEP_BOUND);
  varno::RecognitionResults results;
  varno::RecognitionResults mapped_results;
  for (std::string_view word : varno::fuzz::first_lines(languages.word_lines, 4)) {
    const bool trace = !word.empty() && word.front() == '!';
    if (trace) word.remove_prefix(1);
    word = word.substr(0, MAX_WORD_LENGTH);
    recognizer.recognize(word, trace, out, out, results);
    check_spelled(languages.bytes.rules, results);

    const std::string mapped_word = varno::fuzz::map_text(word, width);
    mapped_recognizer.recognize(mapped_word, trace, out, out, mapped_results);
    VARNO_FUZZ_CHECK(are_mapped(mapped_results, results, width));

    // The word as written; an ASCII word with ASCII letters was the mapped one.
    if (mapped_word == word) continue;
    mapped_recognizer.recognize(word, false, out, out, mapped_results);
    check_spelled(languages.mapped.rules, mapped_results);
    if (width == varno::fuzz::LetterWidth::ONE) {
      VARNO_FUZZ_CHECK(are_mapped(mapped_results, results, width));
    }
  }
  return 0;
}
