// Fuzzes the word tools' engines against the recognizer, on the fixed rules
// of the example language with a fuzzed lexicon and fuzzed words (the input
// of the recognizer target: a lexicon file, a line "----", then one word
// per line, the first four used, each cut to eight characters).
//
// The explaining search is a plain second implementation of the search: it
// must find exactly the recognizer's results. And generation runs the rules
// the other way: every result's lexical form must generate the word, unless
// the bound on insertions or on steps cut a path. A word holding the NULL
// symbol is left out there: the recognizer matches such a character with a
// pair x:NULL, while generation writes a NULL surface side as nothing.
//
// The same checks run in UTF-8, on the input with its letters mapped as its
// last byte chooses (mapped_letters.h), whose analyses must be the 8-bit
// ones mapped, and on each word's bytes as they stand there, perhaps
// invalid UTF-8.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzzed_lexicon.h"
#include "recognizer/explaining_search.h"
#include "recognizer/generator.h"
#include "recognizer/recognizer.h"

namespace {

constexpr std::size_t MAX_WORD_LENGTH = 8;
// The plain search remembers nothing: lexicons that make it exponential are
// cut here, well within the fuzzer's time per input. The UTF-8 run's bound
// is lower, so that such an input's second run costs a fraction of its
// first and the two stay far below the time limit.
constexpr std::uint64_t MAX_EXPLAINING_STEPS = 200'000;
constexpr std::uint64_t MAX_MAPPED_EXPLAINING_STEPS = 50'000;

// The recognizer and the word tools of one language.
class WordTools {
 public:
  WordTools(const varno::Language& language, std::uint64_t explaining_steps)
      : rules_(language.rules),
        recognizer_(language),
        explainer_(language, recognizer_.rule_machine(), explaining_steps),
        generator_(recognizer_.rule_machine(), language.rules.null_symbol, varno::fuzz::sink()) {}

  // The analyses of `word`, after checking the explaining search and the
  // generator against them.
  const varno::RecognitionResults& check(std::string_view word) {
    std::FILE* out = varno::fuzz::sink();
    recognizer_.recognize(word, false, out, out, results_);
    const std::vector<std::string>& lines = explainer_.explain(word);
    const bool stopped = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("# the search was stopped") || line.ends_with(" levels");
    });
    if (!stopped) VARNO_FUZZ_CHECK(explainer_.results() == results_);
    if (rules_.symbols_of(word).find(rules_.null_symbol) != varno::SymbolString::npos) {
      return results_;
    }
    for (const varno::RecognitionResult& result : results_) {
      const varno::GenerationOutcome outcome =
          generator_.generate(rules_.symbols_of(result.lexical_form), surfaces_);
      if (outcome.insertions_cut || outcome.steps_cut) continue;
      VARNO_FUZZ_CHECK(std::find(surfaces_.begin(), surfaces_.end(), word) != surfaces_.end());
    }
    return results_;
  }

 private:
  const varno::RuleSet& rules_;
  varno::Recognizer recognizer_;
  varno::ExplainingSearch explainer_;
  varno::Generator generator_;
  varno::RecognitionResults results_;
  std::vector<std::string> surfaces_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using varno::fuzz::are_mapped;
  varno::fuzz::FuzzedLanguages languages;
  if (!varno::fuzz::load_fuzzed_languages(varno::fuzz::as_text(data, size), languages)) return -1;
  const varno::fuzz::LetterWidth width = languages.width;

  WordTools tools(languages.bytes, MAX_EXPLAINING_STEPS);
  WordTools mapped_tools(languages.mapped, MAX_MAPPED_EXPLAINING_STEPS);
  for (std::string_view word : varno::fuzz::first_lines(languages.word_lines, 4)) {
    word = word.substr(0, MAX_WORD_LENGTH);
    const varno::RecognitionResults& results = tools.check(word);
    const std::string mapped_word = varno::fuzz::map_text(word, width);
    VARNO_FUZZ_CHECK(are_mapped(mapped_tools.check(mapped_word), results, width));
    // The word as written; an ASCII word with ASCII letters was the mapped one.
    if (mapped_word == word) continue;
    const varno::RecognitionResults& as_written = mapped_tools.check(word);
    if (width == varno::fuzz::LetterWidth::ONE) {
      VARNO_FUZZ_CHECK(are_mapped(as_written, results, width));
    }
  }
  return 0;
}
