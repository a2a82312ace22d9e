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
// cut here, well within the fuzzer's time per input.
constexpr std::uint64_t MAX_EXPLAINING_STEPS = 200'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varno::Language language;
  const std::optional<std::string_view> word_lines =
      varno::fuzz::load_fuzzed_lexicon(varno::fuzz::as_text(data, size), language);
  if (!word_lines) return -1;

  std::FILE* out = varno::fuzz::sink();
  varno::Recognizer recognizer(language);
  varno::ExplainingSearch explainer(language, recognizer.rule_machine(), MAX_EXPLAINING_STEPS);
  varno::Generator generator(recognizer.rule_machine(), language.rules.null_symbol, out);
  varno::RecognitionResults results;
  std::vector<std::string> surfaces;
  std::string_view words = *word_lines;
  for (int n = 0; n < 4 && !words.empty(); ++n) {
    const std::size_t end = words.find('\n');
    std::string_view word = words.substr(0, end);
    words = end == std::string_view::npos ? std::string_view() : words.substr(end + 1);
    word = word.substr(0, MAX_WORD_LENGTH);
    recognizer.recognize(word, false, out, out, results);
    const std::vector<std::string>& lines = explainer.explain(word);
    const bool stopped = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("# the search was stopped") || line.ends_with(" levels");
    });
    if (!stopped) VARNO_FUZZ_CHECK(explainer.results() == results);
    const varno::RuleSet& rules = language.rules;
    if (rules.symbols_of(word).find(rules.null_symbol) != varno::SymbolString::npos) continue;
    for (const varno::RecognitionResult& result : results) {
      const varno::GenerationOutcome outcome =
          generator.generate(rules.symbols_of(result.lexical_form), surfaces);
      if (outcome.insertions_cut || outcome.steps_cut) continue;
      VARNO_FUZZ_CHECK(std::find(surfaces.begin(), surfaces.end(), word) != surfaces.end());
    }
  }
  return 0;
}
