#include "driver/parallel_items.h"

#include <system_error>
#include <thread>

namespace varno {

namespace {

void process_run(ItemWorker& worker) {
  for (const std::string& item : worker.items) worker.tool->process(item, worker.lines->get());
}

void put_out(MemoryStream& stream, std::FILE* to) {
  const std::string_view bytes = stream.bytes();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), to);
  stream.rewind();
}

}  // namespace

void process_items_parallel(ItemSource& source, std::vector<ItemWorker>& workers, std::FILE* out,
                            std::FILE* err) {
  bool more = true;
  std::vector<std::thread> threads;
  while (more) {
    std::size_t filled = 0;
    for (ItemWorker& worker : workers) {
      worker.items.clear();
      std::string item;
      while (worker.items.size() < ITEMS_PER_WORKER && (more = source.next(item)))
        worker.items.push_back(std::move(item));
      if (!worker.items.empty()) ++filled;
      if (!more) break;
    }
    threads.clear();
    for (std::size_t w = 1; w < filled; ++w) {
      try {
        threads.emplace_back(process_run, std::ref(workers[w]));
      } catch (const std::system_error&) {
        process_run(workers[w]);  // no thread to be had: this one does it
      }
    }
    if (filled > 0) process_run(workers[0]);
    for (std::thread& thread : threads) thread.join();
    for (std::size_t w = 0; w < filled; ++w) {
      put_out(*workers[w].lines, out);
      put_out(*workers[w].messages, err);
    }
  }
}

}  // namespace varno
