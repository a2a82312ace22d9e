// A word tool's items on several threads, written as one thread writes
// them.
//
// The calling thread reads a round of items, up to ITEMS_PER_WORKER for each
// worker in turn, so that each worker gets a run of consecutive items. The
// workers then process their runs at the same time, each with a tool of its
// own that writes its lines and its messages into memory streams of its
// own, and the calling thread writes the runs out in item order: the lines
// to the output, the messages to the message stream. Each stream thus gets
// the bytes that one tool on one thread would give it, in the same order.
// A round whose items all fit in the first worker's run starts no thread.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/memory_stream.h"
#include "driver/word_tool.h"

namespace varno {

inline constexpr std::size_t ITEMS_PER_WORKER = 512;

struct ItemWorker {
  std::unique_ptr<MemoryStream> lines = std::make_unique<MemoryStream>();
  std::unique_ptr<MemoryStream> messages = std::make_unique<MemoryStream>();
  std::unique_ptr<ItemTool> tool;  // writes its messages to `messages`
  std::vector<std::string> items;
};

// Processes every item of `source` with `workers` (at least one), writing
// to `out` and `err`. Where a thread cannot be started its run is processed
// on the calling thread.
void process_items_parallel(ItemSource& source, std::vector<ItemWorker>& workers, std::FILE* out,
                            std::FILE* err);

}  // namespace varno
