/*
 * Cuts the items of a source into batches, has worker threads process them and puts the results
 * out in reading order. The calling thread alone reads the source and writes to the two output
 * streams: run fills batches while the pool has a free one, then waits for the oldest, writes it
 * and returns it to the pool. A batch goes from the free list through the pending queue to one
 * worker and back, with one mutex guarding the lists and the hand-over.
 */
#include "driver/parallel_items.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/memory_stream.h"

namespace varno {

namespace {

struct Batch {
  std::vector<std::string> items = std::vector<std::string>(ITEMS_PER_BATCH);
  std::size_t count = 0;  // items[0 .. count) are this batch's
  MemoryStream lines;
  std::string messages;
  bool done = false;  // under the pipeline's lock
};

struct Worker {
  // Declared before the tool so that it is destroyed after it, as the tool writes to this stream.
  std::unique_ptr<MemoryStream> messages = std::make_unique<MemoryStream>();
  std::unique_ptr<ItemTool> tool;  // writes its messages to `messages`
};

void put_out(std::string_view bytes, std::FILE* to) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), to);
}

class ItemPipeline {
 public:
  ItemPipeline(int workers, const ProgramState& state, const CompiledLanguage& compiled,
               const WordToolOptions& options, MakeItemTool make)
      : state_(state),
        compiled_(compiled),
        options_(options),
        make_(make),
        workers_(static_cast<std::size_t>(workers)) {
    // Two batches a worker and two more let the workers go on while the oldest batch is awaited: 4
    // workers get 10 batches, so at most 5120 items are held at once.
    for (std::size_t b = 0; b < 2 * workers_.size() + 2; ++b) {
      batches_.push_back(std::make_unique<Batch>());
      free_.push_back(batches_.back().get());
    }
  }

  void run(ItemSource& source, std::FILE* out, std::FILE* err) {
    std::deque<Batch*> in_order;  // handed out and not yet written; this thread's only
    bool exhausted = false;
    bool started = false;
    for (;;) {
      while (!exhausted) {
        Batch* batch = take_free();
        if (!batch) break;
        batch->count = 0;
        while (batch->count < ITEMS_PER_BATCH && source.next(batch->items[batch->count]))
          ++batch->count;
        // A short batch is how the end of the source shows: 600 items give batches of 512 and 88,
        // while 1024 give two full ones and then an empty one, which goes back to the pool.
        exhausted = batch->count < ITEMS_PER_BATCH;
        if (batch->count == 0) {
          give_back(batch);
          break;
        }
        in_order.push_back(batch);
        // A text of one batch starts no thread.
        if (!started && !exhausted) start_threads();
        started = true;
        queue(batch);
      }
      if (in_order.empty()) break;
      Batch* first = in_order.front();
      wait_for(first);
      put_out(first->lines.bytes(), out);
      // Must come before give_back, since process adds to the batch's lines without clearing them
      // first.
      first->lines.rewind();
      put_out(first->messages, err);
      in_order.pop_front();
      give_back(first);
    }
    {
      // Set under the lock, so that a worker cannot find it false and then miss the notification
      // before it sleeps.
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void start_threads() {
    for (std::size_t w = 0; w < workers_.size(); ++w) {
      try {
        threads_.emplace_back(&ItemPipeline::work, this, w);
      } catch (const std::system_error&) {
        break;  // fewer workers, or none: the calling thread does the work
      }
    }
  }

  void process(Batch& batch, Worker& worker) {
    // Each worker makes its tool on its own thread, so that they are made
    // side by side.
    if (!worker.tool) worker.tool = make_(state_, compiled_, options_, worker.messages->get());
    for (std::size_t i = 0; i < batch.count; ++i)
      worker.tool->process(batch.items[i], batch.lines.get());
    batch.messages.assign(worker.messages->bytes());
    worker.messages->rewind();
  }

  void work(std::size_t w) {
    for (;;) {
      Batch* batch = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;
        batch = pending_.front();
        pending_.pop_front();
      }
      // Runs outside the lock: a batch taken from the queue is this worker's alone until done is
      // set.
      process(*batch, workers_[w]);
      {
        const std::lock_guard lock(mutex_);
        batch->done = true;
      }
      batch_done_.notify_all();
    }
  }

  Batch* take_free() {
    const std::lock_guard lock(mutex_);
    if (free_.empty()) return nullptr;
    Batch* batch = free_.back();
    free_.pop_back();
    batch->done = false;
    return batch;
  }

  void give_back(Batch* batch) {
    const std::lock_guard lock(mutex_);
    free_.push_back(batch);
  }

  void queue(Batch* batch) {
    if (threads_.empty()) {
      process(*batch, workers_[0]);
      batch->done = true;
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      pending_.push_back(batch);
    }
    work_ready_.notify_one();
  }

  void wait_for(Batch* batch) {
    std::unique_lock lock(mutex_);
    // The flag is tested before sleeping, so a batch finished earlier returns at once, and the
    // signal for another batch only makes this thread look again.
    batch_done_.wait(lock, [&] { return batch->done; });
  }

  const ProgramState& state_;
  const CompiledLanguage& compiled_;
  const WordToolOptions& options_;
  MakeItemTool make_;
  std::vector<Worker> workers_;
  std::vector<std::unique_ptr<Batch>> batches_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable batch_done_;
  // Under mutex_:
  std::vector<Batch*> free_;
  std::deque<Batch*> pending_;
  bool stopping_ = false;
};

}  // namespace

void process_items_parallel(ItemSource& source, int workers, const ProgramState& state,
                            const CompiledLanguage& compiled, const WordToolOptions& options,
                            MakeItemTool make, std::FILE* out, std::FILE* err) {
  // run joins its threads before it returns, so the pipeline and the objects it refers to outlast
  // them.
  ItemPipeline pipeline(workers, state, compiled, options, make);
  pipeline.run(source, out, err);
}

}  // namespace varno
