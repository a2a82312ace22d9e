// A word tool's items on several threads, written as one thread writes
// them.
//
// The calling thread reads the items in batches of up to ITEMS_PER_BATCH
// and queues them; the workers, each with a tool of its own, take whole
// batches, writing the lines into the batch's memory stream and the
// messages into their own, which they move into the batch when it is done.
// Meanwhile the calling thread writes the finished batches out in item
// order, the lines to the output and the messages to the message stream,
// and reads on. Each stream thus gets the bytes that one tool on one thread
// would give it, in the same order. The batches come from a fixed pool, so
// memory stays flat however many items there are; when no worker can be
// started, the calling thread does the work itself.
#pragma once

#include <cstdio>

#include "driver/start_up.h"
#include "driver/word_tool.h"

namespace varno {

inline constexpr std::size_t ITEMS_PER_BATCH = 512;

// Processes every item of `source` on `workers` threads (at least 2), each
// with a tool from `make`, writing to `out` and `err`.
void process_items_parallel(ItemSource& source, int workers, const ProgramState& state,
                            const CompiledLanguage& compiled, const WordToolOptions& options,
                            MakeItemTool make, std::FILE* out, std::FILE* err);

}  // namespace varno
