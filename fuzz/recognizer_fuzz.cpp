// Fuzzes the recognizer on the fixed rules of the example language with a
// fuzzed lexicon and fuzzed words. The input is a lexicon file, a line
// "----", then one word per line (the first four are used); a word line led
// by '!' is recognized with the trace on. Lexicons that do not load are
// passed over: the recognizer only ever sees loaded ones. Words are cut to
// eight characters, which keeps the runs with the trace on (where the
// recognizer remembers nothing) short. Each result must be a lexical form
// the lexicon's letters can spell.
#include <string>

#include "fuzzed_lexicon.h"
#include "recognizer/recognizer.h"

namespace {

constexpr std::size_t MAX_WORD_LENGTH = 8;
constexpr std::uint64_t FUZZ_STEP_BOUND = 200'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varno::Language language;
  const std::optional<std::string_view> word_lines =
      varno::fuzz::load_fuzzed_lexicon(varno::fuzz::as_text(data, size), language);
  if (!word_lines) return -1;

  std::FILE* out = varno::fuzz::sink();
  varno::Recognizer recognizer(language);
  // Replayed messages up to the full bound take seconds under the
  // sanitizers; a lower bound keeps every input within the time limit.
  recognizer.set_step_bound(FUZZ_STEP_BOUND);
  varno::RecognitionResults results;
  std::string_view words = *word_lines;
  for (int n = 0; n < 4 && !words.empty(); ++n) {
    const std::size_t end = words.find('\n');
    std::string_view word = words.substr(0, end);
    words = end == std::string_view::npos ? std::string_view() : words.substr(end + 1);
    const bool trace = !word.empty() && word.front() == '!';
    if (trace) word.remove_prefix(1);
    word = word.substr(0, MAX_WORD_LENGTH);
    recognizer.recognize(word, trace, out, out, results);
    for (const varno::RecognitionResult& result : results) {
      for (const varno::Symbol c : language.rules.symbols_of(result.lexical_form)) {
        VARNO_FUZZ_CHECK(language.rules.alphabet.find(c) != varno::SymbolString::npos);
      }
    }
  }
  return 0;
}
