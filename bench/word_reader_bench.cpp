// Cutting a large text into words: about a million words with capitals,
// punctuation, format markers and bar codes, written to a temporary file
// once and read whole on every iteration, with and without a text change.
// The "allocs" counter is the number of heap allocations per word once the
// reader is set up: the record's strings are reused from word to word.
// BM_CutWords is the part a threaded run does in text order, one thread at
// a time: the cutting alone, the words left unfinished.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "allocation_counter.h"
#include "changes/change.h"
#include "common/file_handle.h"
#include "textin/word_reader.h"

namespace {

constexpr int WORDS = 1'000'000;

const std::string& text_file() {
  static const std::string path = [] {
    std::mt19937 random(11);
    const char* words[] = {"the",        "Analysis", "of", "running", "text", "McDonald", "and",
                           "morphology", "IS",       "a",  "walk",    "home", "letters"};
    std::string text;
    for (int i = 0; i < WORDS; ++i) {
      if (i % 500 == 0) text += "\n\\p ";
      if (i % 97 == 0) text += "\\v " + std::to_string(i) + " ";
      text += words[random() % std::size(words)];
      const unsigned r = random() % 20;
      text += r == 0 ? ", " : r == 1 ? ". " : r == 2 ? "|b" : r == 3 ? " (" : " ";
    }
    std::string name = (std::filesystem::temp_directory_path() /
                        ("varno-words-" + std::to_string(getpid()) + ".txt"))
                           .string();
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }();
  return path;
}

void read_text(benchmark::State& state, const varno::TextControl& control, bool cut_only = false) {
  const std::string& path = text_file();
  const auto bytes = std::filesystem::file_size(path);
  long words = 0;
  long allocs = 0;
  for (auto _ : state) {
    varno::FilePtr in(std::fopen(path.c_str(), "rb"));
    varno::WordReader reader(in.get(), control, {stderr, stderr, false});
    varno::WordRecord record;
    const long before = allocations.load();
    if (cut_only) {
      while (reader.cut_word(record)) benchmark::DoNotOptimize(record.word.data());
    } else {
      while (reader.next_word(record)) benchmark::DoNotOptimize(record.word.data());
    }
    allocs += allocations.load() - before;
    words = reader.words_read();
  }
  state.counters["allocs"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations() * words);
  state.SetItemsProcessed(state.iterations() * words);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes));
}

void BM_ReadWords(benchmark::State& state) { read_text(state, varno::TextControl{}); }

void BM_ReadWordsWithChange(benchmark::State& state) {
  varno::TextControl control;
  varno::StringClassList classes;
  control.text_changes.push_back(*varno::parse_change("'a' 'e'", classes, stderr));
  read_text(state, control);
}

void BM_CutWords(benchmark::State& state) { read_text(state, varno::TextControl{}, true); }

BENCHMARK(BM_ReadWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWordsWithChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove(text_file());
  return 0;
}
