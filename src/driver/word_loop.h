// The word loop: every word of the input goes from the word reader through
// the recognizer and the analysis and decomposition changes to the output.
#pragma once

#include <cstdio>

#include "driver/word_analysis.h"
#include "recognizer/result_cache.h"

namespace varno {

struct ProgramState;
struct FileDialogue;

// Where the loop writes: progress dots and failed words to `err`, a copy of
// the failed words to `out` when `copy_failures` (standard output is not a
// terminal and holds no database), change notices to `out`, and the word
// count at the end when `count_at_end` (standard output is not a terminal).
struct WordLoopStreams {
  std::FILE* out;
  std::FILE* err;
  bool copy_failures;
  bool count_at_end = true;
};

// Opens the input and the output (asking through `dialogue` where needed;
// the name "-" is standard input or standard output, never asked about) and
// processes the whole text. Returns the exit status: 0 at the end of the
// text, 2 when a file could not be opened because no answer could be read.
// A failed output ends the program with status 1 when it is noticed.
// Recognition results are kept in `cache` while the trace is off; a word
// whose recognition wrote anything is never taken from it.
int process_words(ProgramState& state, FileDialogue& dialogue, const WordLoopStreams& streams,
                  ResultCache& cache);
// The same with a cache of RESULT_CACHE_ENTRIES entries.
int process_words(ProgramState& state, FileDialogue& dialogue, const WordLoopStreams& streams);

}  // namespace varno
