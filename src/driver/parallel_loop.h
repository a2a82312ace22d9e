// The word loop on several threads, writing byte for byte what the loop on
// one thread writes, on every stream and in the same order.
//
// A reader cuts the text into batches of words, workers analyse whole
// batches, each with a recognizer and a result cache of its own, and the
// calling thread writes the batches out in text order. A worker writes what
// the one-thread loop would write for a word (the recognizer's messages, the
// copies of "AF" lines, the change notices, the log's lines and the record)
// into the batch's memory streams and marks where each word's share ends;
// the writer puts the shares out word by word, adding the progress marks,
// which depend on every word before, and checks the log and the output
// after each word as the one-thread loop does. A batch whose log and
// records fit in their streams' buffers cannot fail half-way, and is put
// out in one write per stream. The batches come from a fixed pool, so the
// memory stays flat whatever the length of the text.
#pragma once

#include <cstdio>

#include "driver/word_loop.h"

namespace varno {

class OutputFile;

// How many workers a run analyses with: `requested` (-j) when it is
// given, otherwise one for every CPU the process may run on, at most
// MAX_THREADS; 1 when the trace is on.
int worker_count(int requested, bool trace);

// Processes the text of `input` into `output` with `workers` threads
// (at least 2). When `start_always` is false, the first few hundred words
// are analysed one by one on the calling thread, so that a short text
// starts no thread. Where no thread can be started, the text is analysed
// on the calling thread. Ends the program as the one-thread loop does when
// the output fails; `state.settings.log_stream` is dropped the same way.
// `input_name` names the input in the reader's messages.
void process_words_parallel(ProgramState& state, std::FILE* input, const char* input_name,
                            OutputFile& output, const WordLoopStreams& streams, int workers,
                            bool start_always);

}  // namespace varno
