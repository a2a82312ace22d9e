// The UTF-8 services on the hot path of a UTF-8 run: validating a text,
// decoding it character by character, and bringing each word to NFC. The
// texts are words of three kinds: ASCII, Finnish with precomposed letters,
// and the same Finnish words decomposed (NFD), which take the full
// composition. The "allocs" counter is heap allocations per word once the
// work areas have grown.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "common/unicode.h"
#include "common/utf8.h"

namespace {

constexpr int WORDS = 100'000;

enum class Kind { ASCII, COMPOSED, DECOMPOSED };

std::vector<std::string> make_words(Kind kind) {
  const char* ascii[] = {"talo", "koulussa", "kadulla", "auto", "oppivat", "kaupassa"};
  const char* composed[] = {"kylässä", "pöydällä", "äidinkin", "tytön", "metsästä", "pitävät"};
  // The same words with a + U+0308 and o + U+0308 for the two letters.
  const char* decomposed[] = {"kyla\xCC\x88ssa\xCC\x88",  "po\xCC\x88yda\xCC\x88lla\xCC\x88",
                              "a\xCC\x88idinkin",         "tyto\xCC\x88n",
                              "metsa\xCC\x88sta\xCC\x88", "pita\xCC\x88va\xCC\x88t"};
  const char* const* words = kind == Kind::ASCII      ? ascii
                             : kind == Kind::COMPOSED ? composed
                                                      : decomposed;
  std::vector<std::string> out;
  for (int i = 0; i < WORDS; ++i) out.emplace_back(words[i % 6]);
  return out;
}

std::string make_text(Kind kind) {
  std::string text;
  for (const std::string& word : make_words(kind)) text += word + ' ';
  return text;
}

void BM_FirstInvalid(benchmark::State& state, Kind kind) {
  const std::string text = make_text(kind);
  for (auto _ : state) benchmark::DoNotOptimize(varno::first_invalid(text));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void BM_DecodeEveryChar(benchmark::State& state, Kind kind) {
  const std::string text = make_text(kind);
  long chars = 0;
  for (auto _ : state) {
    char32_t sum = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const varno::DecodedChar c = varno::decode_char(text, pos);
      sum += c.code;
      pos += c.length;
      ++chars;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(chars);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void BM_ToNfc(benchmark::State& state, Kind kind) {
  if (!varno::unicode_available()) {
    state.SkipWithError("built without the Unicode library");
    return;
  }
  const std::vector<std::string> words = make_words(kind);
  varno::NfcBuffer work;
  for (const std::string& word : words) varno::to_nfc(word, work);  // grow the work areas
  long allocs = 0;
  for (auto _ : state) {
    const long before = allocations.load();
    for (const std::string& word : words)
      benchmark::DoNotOptimize(varno::to_nfc(word, work).data());
    allocs += allocations.load() - before;
  }
  state.counters["allocs"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations() * WORDS);
  state.SetItemsProcessed(state.iterations() * WORDS);
}

BENCHMARK_CAPTURE(BM_FirstInvalid, ascii, Kind::ASCII);
BENCHMARK_CAPTURE(BM_FirstInvalid, composed, Kind::COMPOSED);
BENCHMARK_CAPTURE(BM_DecodeEveryChar, ascii, Kind::ASCII);
BENCHMARK_CAPTURE(BM_DecodeEveryChar, composed, Kind::COMPOSED);
BENCHMARK_CAPTURE(BM_ToNfc, ascii, Kind::ASCII);
BENCHMARK_CAPTURE(BM_ToNfc, composed, Kind::COMPOSED);
BENCHMARK_CAPTURE(BM_ToNfc, decomposed, Kind::DECOMPOSED);

}  // namespace

BENCHMARK_MAIN();
