// Load time of a large lexicon: 200,000 entries in 5,000 sections, reached
// through 5,000 alternations, made once as a file in memory and loaded on
// every iteration. Name lookups of this size show whether loading stays
// linear in the size of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "lexicon/lexicon_loader.h"

namespace {

constexpr int SECTIONS = 5000;
constexpr int ALTERNATIONS = 5000;
constexpr int ENTRIES = 200000;
const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz";

std::string section_name(int s) { return s == 0 ? "INITIAL" : "S" + std::to_string(s); }

std::string make_lexicon_text() {
  std::mt19937 random(4);
  std::string text;
  for (int a = 0; a < ALTERNATIONS; ++a) {
    text += "ALTERNATION A" + std::to_string(a);
    // Members run from S1 to S4999, since random() % 4999 gives 0 to 4998. INITIAL is never drawn,
    // and one alternation may name the same section twice.
    for (int m = 0; m < 3; ++m)
      text += " " + section_name(1 + static_cast<int>(random() % (SECTIONS - 1)));
    text += "\n";
  }
  // 200,000 / 5,000 = 40 entries a section. The division drops a remainder, so ENTRIES has to stay
  // a multiple of SECTIONS for the text to hold that many.
  const int per_section = ENTRIES / SECTIONS;
  for (int s = 0; s < SECTIONS; ++s) {
    text += "LEXICON " + section_name(s) + "\n";
    for (int e = 0; e < per_section; ++e) {
      const int length = 3 + static_cast<int>(random() % 8);
      for (int i = 0; i < length; ++i) text += LETTERS[random() % 26];
      // About one entry in four ends the word; the others go on through one of the alternations A0
      // to A4999 written above.
      if (random() % 4 == 0) {
        text += " #";
      } else {
        text += " A" + std::to_string(random() % ALTERNATIONS);
      }
      text += " /gloss" + std::to_string(e) + "/\n";
    }
  }
  return text;
}

void BM_LoadLargeLexicon(benchmark::State& state) {
  varno::MemoryFileSystem files;
  files.add_file("large.lex", make_lexicon_text());
  std::FILE* err = std::fopen("/dev/null", "w");
  varno::Language language;
  // No rules file is loaded here, so the alphabet and the boundary symbol are set by hand, before
  // the load of a text that uses both.
  language.rules.alphabet = varno::decode_symbols(LETTERS, varno::Encoding::BYTES);
  language.rules.boundary_symbol = '#';
  for (auto _ : state) {
    if (!varno::load_lexicon(files, "large.lex", language, ';', err)) {
      state.SkipWithError("the generated lexicon did not load");
      break;
    }
    benchmark::DoNotOptimize(language.lexicon.entries.data());
  }
  state.counters["entries"] = static_cast<double>(language.lexicon.entries.size());
  // The library multiplies this by the iterations and divides by the time: 200,000 entries at 0.1
  // s a load give 2,000,000 a second.
  state.counters["entries_per_second"] =
      benchmark::Counter(static_cast<double>(language.lexicon.entries.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
  std::fclose(err);
}
BENCHMARK(BM_LoadLargeLexicon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
