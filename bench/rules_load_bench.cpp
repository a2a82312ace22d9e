// Load time of a large rules file: 60 rules of 40 states and 60 columns
// over a 40-letter alphabet with subsets, made once as a file in memory and
// loaded on every iteration. The feasible-pair step runs on every load,
// so this shows whether expansion and precedence stay cheap as rules grow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "rules/rules_loader.h"

namespace {

constexpr int RULES = 60;
constexpr int STATES = 40;
constexpr int COLUMNS = 60;
const std::string LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

std::string make_rules_text() {
  std::mt19937 random(7);
  std::string text = "ALPHABET " + LETTERS + "\nNULL 0\nANY =\nBOUNDARY #\n";
  for (int s = 0; s < 10; ++s) {
    text += "SUBSET S" + std::to_string(s) + " ";
    for (int m = 0; m < 8; ++m) text += LETTERS[(s * 4 + m) % LETTERS.size()];
    text += "\n";
  }
  const auto header = [&](int c) -> std::string {
    if (c == 0) return "=";
    if (c == 1) return "#";
    if (c % 7 == 0) return "S" + std::to_string(random() % 10);
    return std::string(1, LETTERS[random() % LETTERS.size()]);
  };
  for (int r = 0; r < RULES; ++r) {
    text += "RULE |rule " + std::to_string(r) + "| " + std::to_string(STATES) + " " +
            std::to_string(COLUMNS) + "\n";
    std::string lexical, surface;
    for (int c = 0; c < COLUMNS; ++c) {
      const std::string h = header(c);
      lexical += " " + h;
      surface += " " + (c == 1 ? h : header(c));
    }
    text += lexical + "\n" + surface + "\n";
    for (int s = 1; s <= STATES; ++s) {
      text += std::to_string(s) + (s % 3 ? ":" : ".");
      for (int c = 0; c < COLUMNS; ++c) text += " " + std::to_string(random() % (STATES + 1));
      text += "\n";
    }
  }
  return text;
}

void BM_LoadLargeRules(benchmark::State& state) {
  varno::MemoryFileSystem files;
  files.add_file("large.rul", make_rules_text());
  std::FILE* err = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    varno::RuleSet rules;
    if (!varno::load_rules(files, "large.rul", rules, ';', err)) {
      state.SkipWithError("the rules file did not load");
      break;
    }
    benchmark::DoNotOptimize(rules.feasible_count);
  }
  state.counters["rules"] = RULES;
  std::fclose(err);
}
BENCHMARK(BM_LoadLargeRules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
