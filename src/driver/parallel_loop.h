// The word loop on several threads, writing byte for byte what the loop on
// one thread writes, on every stream and in the same order.
//
// The text is cut into batches of words. Every worker has a few batches of
// its own; it fills one from the word reader (one worker at a time),
// analyses it with a recognizer of its own and the result cache that the
// workers share, and parks it; the calling thread, itself one of the
// workers, puts the parked batches out in text order and hands each back
// to its worker. A worker writes
// what the one-thread loop would write for a word (the reader's and the
// recognizer's messages, the progress marks from the batch's first failed
// word on, the copies of "AF" lines, the change notices, the log's lines
// and the record) into the batch's memory streams and marks where each
// word's share ends. The calling thread adds the progress marks before the
// first failure, which depend on every word before, and puts each stream
// out in runs that end with the records with which the one-thread loop
// would write to the database file or the log, checking those files where
// that loop checks them. The batches come from a fixed pool, so the memory
// stays flat whatever the length of the text.
#pragma once

#include <cstdio>

#include "driver/word_loop.h"

namespace varno {

class OutputFile;

// How many workers a run analyses with, the calling thread among them:
// `requested` (-j) when it is given, otherwise one for every CPU the
// process may run on, at most MAX_THREADS; 1 when the trace is on.
int worker_count(int requested, bool trace);

// Processes the text of `input` into `output` with `workers` threads
// (at least 2), the calling thread and workers - 1 that it starts. When `start_always` is false,
// the first few hundred words are analysed one by one on the calling thread, so that a short text
// starts no thread. Where no thread can be started, the text is analysed
// on the calling thread. Ends the program as the one-thread loop does when
// the output fails; `state.settings.log_stream` is dropped the same way.
// `input_name` names the input in the reader's messages.
void process_words_parallel(ProgramState& state, std::FILE* input, const char* input_name,
                            OutputFile& output, const WordLoopStreams& streams, int workers,
                            bool start_always);

}  // namespace varno
