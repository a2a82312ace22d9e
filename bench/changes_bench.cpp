// apply_changes on words as the word reader and the word loop hand them
// over: a list of typical text changes (some with environments, some whose
// match never occurs) on a fixed set of words, and the cost of a list none
// of whose matches occur, and one change over one very long word. The
// "allocs" counter is the number of heap allocations per word in the
// steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "changes/change.h"

namespace {

std::vector<std::string> make_words() {
  std::mt19937 random(7);
  const char letters[] = "aeioubcdfghklmnprstvz";
  std::vector<std::string> words;
  for (int i = 0; i < 1000; ++i) {
    std::string w;
    const int length = 3 + static_cast<int>(random() % 10);
    for (int k = 0; k < length; ++k) w += letters[random() % (sizeof letters - 1)];
    words.push_back(w);
  }
  return words;
}

varno::ChangeList make_changes(const std::vector<std::string>& definitions,
                               varno::StringClassList& classes,
                               varno::Encoding encoding = varno::Encoding::BYTES) {
  varno::ChangeList list;
  for (const std::string& d : definitions) {
    if (auto change = varno::parse_change(d, classes, stdout, encoding))
      list.push_back(std::move(*change));
  }
  return list;
}

// Analyses as the word loop changes them: glosses of 40 to 80 characters.
std::vector<std::string> make_analyses() {
  std::mt19937 random(11);
  const char* glosses[] = {"N", "V", "PL", "SG", "GEN", "DAT", "PAST", "1SG", "3PL", "NEG"};
  std::vector<std::string> analyses;
  for (int i = 0; i < 1000; ++i) {
    std::string a = "root" + std::to_string(i);
    while (a.size() < 40 + random() % 40) a += std::string("+") + glosses[random() % 10];
    analyses.push_back(a);
  }
  return analyses;
}

void run(benchmark::State& state, const std::vector<std::string>& definitions,
         const std::vector<std::string>& words = make_words(),
         varno::Encoding encoding = varno::Encoding::BYTES) {
  varno::StringClassList classes;
  varno::define_string_class("V a e i o u", classes, stdout);
  varno::define_string_class("C b c d f g h k l m n p r s t v z", classes, stdout);
  const varno::ChangeList changes = make_changes(definitions, classes, encoding);
  varno::ChangeScratch scratch;
  std::string text;
  text.reserve(1024);
  std::size_t i = 0;
  for (int warm = 0; warm < 2000; ++warm) {  // let the buffers reach their size
    text = words[warm % words.size()];
    varno::apply_changes(text, changes, scratch, stdout);
  }
  const long before = allocations.load();
  for (auto _ : state) {
    text = words[i++ % words.size()];
    varno::apply_changes(text, changes, scratch, stdout);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

std::vector<std::string> typical_text_changes() {
  return {
      "'ph' 'f'",         "'k' 'c' / _ [V]",    "'n' 'm' / _ b", "'a' 'A' / # _",
      "'e' '' / [C] _ #", "'' '-' / [V] _ [V]", "'qu' 'kw'",     "'x' 'ks' / ~# _",
  };
}

void BM_TypicalTextChanges(benchmark::State& state) { run(state, typical_text_changes()); }
BENCHMARK(BM_TypicalTextChanges);

// The same changes and words in a UTF-8 run: the same work, stepped in
// characters.
void BM_TypicalTextChangesUtf8(benchmark::State& state) {
  run(state, typical_text_changes(), make_words(), varno::Encoding::UTF8);
}
BENCHMARK(BM_TypicalTextChangesUtf8);

void BM_MatchesNeverOccur(benchmark::State& state) {
  run(state, {"'qq' 'x'", "'xyz' 'w' / _ a", "'jj' 'j'", "'wq' '' / # _", "'y' 'i'"});
}
BENCHMARK(BM_MatchesNeverOccur);

void BM_LongAnalyses(benchmark::State& state) {
  run(state, {"'PL' 'plural'", "'SG' 'singular' / + _", "'+' ' ' / _ [C]", "'NEG' '' / _ #"},
      make_analyses());
}
BENCHMARK(BM_LongAnalyses);

void BM_NoChanges(benchmark::State& state) { run(state, {}); }
BENCHMARK(BM_NoChanges);

// One change over one word of state.range(0) letters: the environment's
// ellipses reach across the whole word at every focus.
void long_word(benchmark::State& state, const std::string& definition, const std::string& word) {
  varno::StringClassList classes;
  const varno::ChangeList changes = make_changes({definition}, classes);
  varno::ChangeScratch scratch;
  std::string text = word;
  varno::apply_changes(text, changes, scratch, stdout, 2 * word.size());
  const long before = allocations.load();
  for (auto _ : state) {
    text = word;
    varno::apply_changes(text, changes, scratch, stdout, 2 * word.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Every a before the final z becomes e.
void BM_LongWordEllipsisAfter(benchmark::State& state) {
  long_word(state, "'a' 'e' / _ ... z", std::string(state.range(0) - 1, 'a') + "z");
}
BENCHMARK(BM_LongWordEllipsisAfter)
    ->Arg(2'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// An insertion tested at every position against negated ellipses on the
// left; no z, so nothing is inserted and every test fails late.
void BM_LongWordNegatedEllipsesBefore(benchmark::State& state) {
  long_word(state, "'' 'x' / z ... ~q ... ~r ... _", std::string(state.range(0), 'a'));
}
BENCHMARK(BM_LongWordNegatedEllipsesBefore)
    ->Arg(2'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
