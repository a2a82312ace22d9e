#include "driver/parallel_loop.h"

#include <stdio_ext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/file_opener.h"
#include "common/messages.h"
#include "common/output_file.h"
#include "common/stream_write.h"
#include "driver/compiled_language.h"
#include "driver/log_file.h"
#include "driver/memory_stream.h"
#include "driver/progress_marks.h"
#include "driver/shared_result_cache.h"
#include "driver/start_up.h"
#include "driver/threads.h"
#include "driver/word_analysis.h"
#include "output/record_writer.h"
#include "recognizer/recognizer.h"
#include "recognizer/result_cache.h"
#include "textin/word_reader.h"

namespace varno {

namespace {

// A batch ends after at most this many records, or once its text passes
// this many bytes: large enough that handing it over (a wake-up of a
// sleeping thread, and its data moving between caches) costs little against
// analysing it, small enough that a short text still makes batches for
// every worker and that a worker's batches stay in its core's caches.
constexpr std::size_t BATCH_WORDS = 512;
constexpr std::size_t BATCH_TEXT = 256 * 1024;
// Within that, a batch holds about as many words as take this long to
// analyse, going by the batches before, and at least MIN_BATCH_WORDS: where
// words take long (distinct words of a large grammar, some 10 us each), a
// batch of BATCH_WORDS would keep a worker busy for milliseconds after the
// others have run out of text. The first batches are small, so that every
// worker starts soon.
constexpr std::chrono::nanoseconds BATCH_TIME = std::chrono::microseconds(500);
constexpr std::size_t MIN_BATCH_WORDS = 16;
constexpr std::size_t FIRST_BATCH_WORDS = 64;
// By default a run analyses so many words on the calling thread before it
// starts any other: a text that short is done sooner so than by starting
// threads.
constexpr std::size_t START_WORDS = 512;
// How many words ahead a worker asks for the memory of the cache's slot of
// a word, and for the entry the slot points to.
constexpr std::size_t PREFETCH_SLOT = 8;
constexpr std::size_t PREFETCH_ENTRY = 4;
// The unit of memory that cores hand each other. What one thread writes
// often is kept off the lines that others read or write: the objects the
// threads share start a line of their own, and so does each part of the
// hand-overs with a lock of its own.
constexpr std::size_t CACHE_LINE = 64;

// Where one record's share of each of its batch's streams ends, and where
// its progress mark goes in the share of standard error (after the
// record's messages).
struct Share {
  std::size_t mark;
  std::size_t err;
  std::size_t out;
  std::size_t log;
  std::size_t db;
  bool word;    // the record has a word
  bool failed;  // ... and no analysis
};

struct alignas(CACHE_LINE) Batch {
  std::uint64_t sequence = 0;
  std::size_t owner = 0;  // the worker that alone fills and analyses it
  std::size_t index = 0;  // in the pool
  // records[0 .. count) are the batch's; the rest keep their room.
  std::vector<WordRecord> records;
  std::size_t count = 0;
  // Per record: what the reader wrote to standard error while reading it,
  // and the notices of the text changes that finished its word, written
  // before its share.
  std::vector<std::string> reader_err;
  std::vector<std::string> notes;
  std::vector<Share> shares;
  MemoryStream err;
  MemoryStream out;
  MemoryStream log;
  MemoryStream db;
  // The first record that failed, or `count`. Its "AF" line ends the line
  // of progress marks, so from there on the marks no longer depend on the
  // batches before, and the worker has written them into `err` itself, all
  // but that record's line; `marks` is their state after the batch.
  std::size_t marked_from = 0;
  ProgressMarks marks;
  bool last = false;  // the text ends with this batch
  std::string tail;   // then: what the reader wrote at the end
};

// The word reader, writing into memory what it would write to the streams.
// It only cuts the words: the workers finish them (see BatchWorker).
class alignas(CACHE_LINE) BatchReader {
 public:
  struct Options {
    bool count_at_end;
    const char* input_name;
  };
  BatchReader(std::FILE* input, const TextControl& control, const Options& options)
      : reader_(input, control, {count_.get(), nullptr, options.count_at_end, options.input_name}) {
  }

  // Fills `batch` with at most `words` records.
  void fill(Batch& batch, std::size_t words);

 private:
  MemoryStream count_;
  WordReader reader_;
};

// Moves what `stream` holds into `text`.
void take_written(MemoryStream& stream, std::string& text) {
  text.clear();
  if (stream.size() == 0) return;
  text = stream.bytes();
  stream.rewind();
}

void BatchReader::fill(Batch& batch, std::size_t words) {
  batch.count = 0;
  batch.last = false;
  batch.tail.clear();
  std::size_t text = 0;
  while (batch.count < words && text < BATCH_TEXT) {
    if (batch.records.size() == batch.count) {
      batch.records.emplace_back();
      batch.reader_err.emplace_back();
      batch.notes.emplace_back();
    }
    WordRecord& record = batch.records[batch.count];
    if (!reader_.cut_word(record)) {
      batch.last = true;
      take_written(count_, batch.tail);
      return;
    }
    take_written(count_, batch.reader_err[batch.count]);
    text += record.word.size() + record.format_text.size() + record.trailing_text.size();
    ++batch.count;
  }
}

// The lock on the word reader. A worker holds it for a batch's reading, a
// few dozen microseconds, and has nothing else to do while it waits; a
// sleeping waiter would take longer to wake than that, and the reading,
// which no worker can share, would stand still meanwhile. So a waiter
// spins for about as long as a batch's reading before it sleeps.
class ReadTurn {
 public:
  void lock() {
    for (int spin = 0; spin < SPINS; ++spin) {
      if (mutex_.try_lock()) return;
      pause();
    }
    mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }

 private:
  static constexpr int SPINS = 2000;
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
  std::mutex mutex_;
};

// Batches a worker has: one to analyse while others wait to be put out,
// enough that a worker held up for a while (by the system, or by a slow
// batch) seldom leaves the others without a free one.
constexpr std::size_t BATCHES_PER_WORKER = 6;

// Analyses whole batches with a recognizer of its own, over the run's one
// compiled language and result cache.
class BatchWorker {
 public:
  BatchWorker(const ProgramState& state, const CompiledLanguage& compiled,
              SharedResultCache& shared, const WordLoopStreams& streams, bool log)
      : settings_(state.settings),
        shared_(shared),
        filer_(shared),
        recognizer_(state.language, compiled.machine, compiled.trees, compiled.look_ahead,
                    compiled.moves),
        finisher_(state.text_control),
        notices_possible_(!state.text_control.text_changes.empty()),
        marker_(ambiguity_marker_text(state.text_control)),
        copy_failures_(streams.copy_failures),
        one_stream_(streams.out == streams.err),
        log_(log) {}

  void process(Batch& batch);

 private:
  const RunSettings& settings_;
  const SharedResultCache& shared_;
  SharedResultCache::Filer filer_;
  Recognizer recognizer_;
  WordFinisher finisher_;
  MemoryStream notices_;
  bool notices_possible_;
  RecognitionResults results_;
  std::vector<std::size_t> hashes_;  // of the batch's analysis forms
  ChangeScratch scratch_;
  std::string marker_;
  bool copy_failures_;
  // The notices go to standard error too: they are kept with its bytes,
  // in the order written.
  bool one_stream_;
  bool log_;
};

void BatchWorker::process(Batch& batch) {
  batch.err.rewind();
  batch.out.rewind();
  batch.log.rewind();
  batch.db.rewind();
  batch.shares.resize(batch.count);
  batch.marked_from = batch.count;
  std::FILE* err = batch.err.get();
  std::FILE* out = one_stream_ ? err : batch.out.get();
  std::FILE* log = log_ ? batch.log.get() : nullptr;
  // The cache's table is larger than a core's own caches: each look-up
  // would wait for memory, so the memory of the look-ups a few words
  // ahead is asked for first.
  // The words come as they stood in the text: finishing them here keeps
  // that work off the reader, which only one worker at a time can use.
  hashes_.resize(batch.count);
  for (std::size_t i = 0; i < batch.count; ++i) {
    WordRecord& record = batch.records[i];
    batch.notes[i].clear();
    hashes_[i] = 0;
    if (!record.has_word()) continue;
    finisher_.finish(record, notices_.get());
    if (notices_possible_) take_written(notices_, batch.notes[i]);
    hashes_[i] = SharedResultCache::hash_of(record.analysis_form);
  }
  for (std::size_t i = 0; i < batch.count; ++i) {
    if (i + PREFETCH_SLOT < batch.count) shared_.prefetch_slot(hashes_[i + PREFETCH_SLOT]);
    if (i + PREFETCH_ENTRY < batch.count) shared_.prefetch_entry(hashes_[i + PREFETCH_ENTRY]);
    WordRecord& record = batch.records[i];
    Share& share = batch.shares[i];
    // What the reader wrote while reading the record comes before it.
    if (!batch.reader_err[i].empty()) put_bytes(err, batch.reader_err[i]);
    if (!batch.notes[i].empty()) put_bytes(out, batch.notes[i]);
    share.word = record.has_word();
    share.failed = false;
    if (share.word) {
      const std::string& form = record.analysis_form;
      const std::size_t hash = hashes_[i];
      if (!shared_.find(form, hash, results_)) {
        recognizer_.recognize(form, false, log, err, results_);
        if (!recognizer_.last_call_wrote()) filer_.store(form, hash, results_);
      }
      take_results(results_, record);
      share.failed = record.analyses.empty();
    }
    share.mark = batch.err.size();
    if (batch.marked_from < i) {
      if (share.failed) {
        batch.marks.failed(err, record);
      } else if (share.word) {
        batch.marks.analysed(err);
      }
    } else if (share.failed) {
      // The writer puts this record's line, after the marks before it.
      batch.marked_from = i;
      batch.marks = ProgressMarks();
    }
    if (share.word) {
      if (share.failed) {
        if (copy_failures_) write_failure(out, record);
        if (log) write_failure(log, record);
      }
      apply_result_changes(record, settings_, scratch_, out);
    }
    write_record(record, batch.db.get(), settings_.write_word_field, marker_);
    share.err = batch.err.size();
    share.out = batch.out.size();
    share.log = log ? batch.log.size() : 0;
    share.db = batch.db.size();
  }
}

// The room left in a stream's buffer: bytes that go in without a write.
std::size_t room_in(std::FILE* stream) {
  const std::size_t size = __fbufsize(stream);
  const std::size_t pending = __fpending(stream);
  return size > pending ? size - pending : 0;
}

// Writes all[from .. end) and moves `from` to `end`.
void put_share(std::FILE* stream, std::string_view all, std::size_t& from, std::size_t end) {
  if (end > from) fwrite_unlocked(all.data() + from, 1, end - from, stream);
  from = end;
}

// Puts the batches out in the order of the one-thread loop.
//
// The one-thread loop writes to the log and the database file only when a
// record fills the stream's buffer, and checks the stream after that
// record; so the writer finds those records (the shares' ends only grow,
// so a binary search does) and puts everything out in runs that end with
// them, each stream's bytes of a run in one piece. The progress marks are
// the one thing it adds: those of the records before the batch's first
// failure, whose line breaks depend on the batches before.
class alignas(CACHE_LINE) BatchWriter {
 public:
  BatchWriter(RunSettings& settings, OutputFile& output, const WordLoopStreams& streams)
      : settings_(settings), output_(output), streams_(streams), log_(settings.log_stream.get()) {}

  // False when the output has failed with a record of the batch; what the
  // one-thread loop writes up to that record is out.
  bool write(Batch& batch);

 private:
  // The first record from next_ on with which a write reaches the log or
  // the database file, or the batch's count.
  std::size_t next_write(const Batch& batch) const;
  // Puts out standard error and standard output up to the end of record
  // `last`.
  void put_messages(const Batch& batch, std::size_t last);

  RunSettings& settings_;
  OutputFile& output_;
  const WordLoopStreams& streams_;
  std::FILE* log_;  // none once given up
  ProgressMarks progress_;
  // The batch being put out: its streams, how far each is out, and the
  // first record not yet out.
  std::string_view err_;
  std::string_view out_;
  std::string_view log_text_;
  std::string_view db_;
  std::size_t at_err_ = 0;
  std::size_t at_out_ = 0;
  std::size_t at_log_ = 0;
  std::size_t at_db_ = 0;
  std::size_t next_ = 0;
};

std::size_t BatchWriter::next_write(const Batch& batch) const {
  const std::size_t db_room = room_in(output_.stream());
  const std::size_t log_room = log_ ? room_in(log_) : 0;
  const auto fits = [&](const Share& share) {
    // As the one-thread loop fills the buffer: a record that fills it to
    // the last byte writes nothing yet, the next one does.
    return share.db - at_db_ < db_room && (!log_ || share.log - at_log_ < log_room);
  };
  const auto first = batch.shares.begin() + static_cast<std::ptrdiff_t>(next_);
  const auto end = batch.shares.begin() + static_cast<std::ptrdiff_t>(batch.count);
  return static_cast<std::size_t>(std::partition_point(first, end, fits) - batch.shares.begin());
}

void BatchWriter::put_messages(const Batch& batch, std::size_t last) {
  std::FILE* err = streams_.err;
  for (; next_ <= last && next_ <= batch.marked_from; ++next_) {
    const Share& share = batch.shares[next_];
    put_share(err, err_, at_err_, share.mark);
    if (share.failed) {
      progress_.failed(err, batch.records[next_]);
      progress_ = batch.marks;
    } else if (share.word) {
      progress_.analysed(err);
    }
  }
  // The rest holds its marks.
  put_share(err, err_, at_err_, batch.shares[last].err);
  put_share(streams_.out, out_, at_out_, batch.shares[last].out);
  next_ = last + 1;
}

bool BatchWriter::write(Batch& batch) {
  // A memory stream fails only when it cannot grow.
  if (batch.err.failed() || batch.out.failed() || batch.log.failed() || batch.db.failed())
    die_out_of_memory();
  err_ = batch.err.bytes();
  out_ = batch.out.bytes();
  log_text_ = log_ ? batch.log.bytes() : std::string_view();
  db_ = batch.db.bytes();
  at_err_ = at_out_ = at_log_ = at_db_ = next_ = 0;
  while (next_ < batch.count) {
    const std::size_t last = next_write(batch);
    if (last == batch.count) {
      put_messages(batch, batch.count - 1);
      break;
    }
    put_messages(batch, last);
    const Share& share = batch.shares[last];
    if (log_) {
      put_share(log_, log_text_, at_log_, share.log);
      if (share.word &&
          drop_failed_log(settings_.log_stream, *settings_.log_file_name, streams_.err))
        log_ = nullptr;
    }
    put_share(output_.stream(), db_, at_db_, share.db);
    if (output_.failed()) return false;
  }
  // What is left fits in the buffers.
  if (log_) put_share(log_, log_text_, at_log_, log_text_.size());
  put_share(output_.stream(), db_, at_db_, db_.size());
  if (batch.last) put_bytes(streams_.err, batch.tail);
  return true;
}

// The hand-overs between the workers and the calling thread, over a fixed
// pool of batches. Every worker fills one of its free batches from the word
// reader (one worker at a time), analyses it and parks it; the calling
// thread puts the parked batches out in text order and gives each back to
// its worker, and analyses batches of its own while none is ready. So a
// worker waits for nobody but the reader while it has a free batch, and
// the calling thread, which alone writes to the streams, waits only when
// it has no batch of its own left to analyse. The pool holds every batch in flight, so
// sequence % size names a slot.
class alignas(CACHE_LINE) Pipeline {
 public:
  Pipeline(std::size_t owners, BatchReader& reader, BatchWriter& writer)
      : owners_(owners),
        reader_(reader),
        parked_(owners * BATCHES_PER_WORKER, nullptr),
        writer_(writer) {
    for (std::size_t i = 0; i < parked_.size(); ++i) {
      pool_.push_back(std::make_unique<Batch>());
      pool_.back()->owner = i / BATCHES_PER_WORKER;
      pool_.back()->index = i;
      owners_[pool_.back()->owner].free.push_back(pool_.back().get());
    }
  }

  // One of `owner`'s free batches filled with the next records, or none at
  // the end of the text or once the output has failed.
  Batch* read(std::size_t owner) { return fill(take_free(owner)); }

  // Waits until every batch of `owner` is back and frees them, so that each
  // worker frees what it allocated, side by side with the others, instead
  // of the calling thread freeing it all at the end. Nothing when the run
  // has been stopped: the batches may still be in use.
  void free_batches(std::size_t owner) {
    Owner& own = owners_[owner];
    std::vector<Batch*> batches;
    {
      std::unique_lock lock(pool_mutex_);
      own.ready.wait(lock, [&] { return stopped_ || own.free.size() == BATCHES_PER_WORKER; });
      if (stopped_) return;
      batches.swap(own.free);
    }
    for (Batch* batch : batches) pool_[batch->index].reset();
  }

  // On the calling thread, which analyses the batches of `owner` with
  // `worker` while none is ready to be put out: puts out every batch in
  // order up to the last. False when a record could not be written; the
  // workers have then been stopped, and the program must end through the
  // output-error check.
  bool write_all(BatchWorker& worker, std::size_t owner);

  // Analyses `batch` with `worker` and parks it, and sizes the batches to
  // come by the time it took.
  void analyse(BatchWorker& worker, Batch& batch) {
    const auto began = std::chrono::steady_clock::now();
    worker.process(batch);
    const auto took = std::chrono::steady_clock::now() - began;
    if (batch.count >= MIN_BATCH_WORDS && took.count() > 0) {
      const auto fit = static_cast<std::size_t>(static_cast<double>(batch.count) * BATCH_TIME /
                                                std::chrono::nanoseconds(took));
      const std::size_t before = batch_words_.load(std::memory_order_relaxed);
      batch_words_.store(std::clamp((before + fit) / 2, MIN_BATCH_WORDS, BATCH_WORDS),
                         std::memory_order_relaxed);
    }
    park(&batch);
  }

  // Parks an analysed batch for the writer.
  void park(Batch* batch) {
    bool next = false;
    {
      std::lock_guard lock(park_mutex_);
      parked_[batch->sequence % parked_.size()] = batch;
      next = batch->sequence == next_write_;
    }
    if (next) parked_ready_.notify_one();
  }

 private:
  Batch* fill(Batch* batch) {
    if (batch == nullptr) return nullptr;
    // Emptying the records frees the previous words' results and brings the
    // records back into this core's caches: done under the lock, it took
    // more time than cutting the words.
    for (std::size_t i = 0; i < batch->count; ++i) batch->records[i].clear();
    const std::lock_guard lock(read_turn_);
    if (read_ended_) {
      give_back(batch);
      return nullptr;
    }
    reader_.fill(*batch, batch_words_.load(std::memory_order_relaxed));
    batch->sequence = next_read_++;
    read_ended_ = batch->last;
    return batch;
  }

  // The oldest batch not yet put out when it is parked (under park_mutex_).
  Batch* head() const {
    Batch* batch = parked_[next_write_ % parked_.size()];
    return batch != nullptr && batch->sequence == next_write_ ? batch : nullptr;
  }
  Batch* take_free(std::size_t owner) {
    Owner& own = owners_[owner];
    std::unique_lock lock(pool_mutex_);
    own.ready.wait(lock, [&] { return stopped_ || !own.free.empty(); });
    if (stopped_) return nullptr;
    Batch* batch = own.free.back();
    own.free.pop_back();
    return batch;
  }
  // One of `owner`'s free batches, or none when it has none free now.
  Batch* take_free_now(std::size_t owner) {
    Owner& own = owners_[owner];
    const std::lock_guard lock(pool_mutex_);
    if (own.free.empty()) return nullptr;
    Batch* batch = own.free.back();
    own.free.pop_back();
    return batch;
  }
  // Takes the oldest batch not yet put out when it is parked, or waits for
  // it when `wait`; none when it is not parked and `wait` is false.
  Batch* take_head(bool wait) {
    std::unique_lock lock(park_mutex_);
    if (wait) parked_ready_.wait(lock, [&] { return head() != nullptr; });
    Batch* batch = head();
    if (batch == nullptr) return nullptr;
    parked_[next_write_ % parked_.size()] = nullptr;
    ++next_write_;
    return batch;
  }
  void give_back(Batch* batch) {
    Owner& own = owners_[batch->owner];
    {
      std::lock_guard lock(pool_mutex_);
      own.free.push_back(batch);
    }
    own.ready.notify_one();
  }
  void stop() {
    {
      std::lock_guard lock(pool_mutex_);
      stopped_ = true;
    }
    for (Owner& own : owners_) own.ready.notify_all();
  }

  // Each worker fills and analyses only batches of its own: their memory
  // stays in its core's caches, and what it allocates there it frees
  // itself.
  struct alignas(CACHE_LINE) Owner {
    std::condition_variable ready;
    std::vector<Batch*> free;  // under pool_mutex_
  };
  std::vector<std::unique_ptr<Batch>> pool_;
  alignas(CACHE_LINE) std::mutex pool_mutex_;
  std::vector<Owner> owners_;
  bool stopped_ = false;

  alignas(CACHE_LINE) ReadTurn read_turn_;
  BatchReader& reader_;
  std::uint64_t next_read_ = 0;
  bool read_ended_ = false;
  // How many words the next batch is to hold; read under read_turn_,
  // written after every batch's analysis, so on a line of its own.
  alignas(CACHE_LINE) std::atomic<std::size_t> batch_words_{FIRST_BATCH_WORDS};

  alignas(CACHE_LINE) std::mutex park_mutex_;
  std::condition_variable parked_ready_;
  std::vector<Batch*> parked_;
  std::uint64_t next_write_ = 0;

  BatchWriter& writer_;
};

bool Pipeline::write_all(BatchWorker& worker, std::size_t owner) {
  for (;;) {
    Batch* batch = take_head(false);
    if (batch == nullptr) {
      // Nothing to put out: rather than wait for it, this thread analyses a
      // batch of its own while it has one free and the text goes on. It
      // never holds the batch that the others wait for, since it parks
      // each batch it analyses before it looks for the next.
      if (Batch* own = fill(take_free_now(owner))) {
        analyse(worker, *own);
        continue;
      }
      batch = take_head(true);
    }
    const bool last = batch->last;
    if (!writer_.write(*batch)) {
      stop();
      return false;
    }
    give_back(batch);
    if (last) return true;
  }
}

}  // namespace

int worker_count(int requested, bool trace) {
  if (trace) return 1;
  if (requested > 0) return requested;
  return std::min(usable_cpus(), MAX_THREADS);
}

void process_words_parallel(ProgramState& state, std::FILE* input, const char* input_name,
                            OutputFile& output, const WordLoopStreams& streams, int workers,
                            bool start_always) {
  const bool log = state.settings.log_stream != nullptr;
  BatchReader reader(input, state.text_control, {streams.count_at_end, input_name});
  BatchWriter writer(state.settings, output, streams);
  SharedResultCache shared(RESULT_CACHE_ENTRIES);
  const CompiledLanguage compiled(state.language);

  // The calling thread is one of the workers: it analyses batches of its
  // own whenever none is ready to be put out, so that a run keeps one
  // thread a CPU busy and the writing never waits for a CPU to come free.
  BatchWorker here(state, compiled, shared, streams, log);
  if (!start_always) {
    // The start of the text goes word by word, as in the one-thread loop: a
    // short text starts no thread, and whatever ends a run early there (a
    // failed output, exhausted memory) ends it after the same words.
    Batch batch;
    for (std::size_t n = 0; n < START_WORDS; ++n) {
      reader.fill(batch, 1);
      here.process(batch);
      if (!writer.write(batch)) check_output_error(output, "DTBOUT", streams.err);
      if (batch.last) return;
    }
  }

  const auto owners = static_cast<std::size_t>(workers);
  Pipeline pipeline(owners, reader, writer);
  const auto analyse = [&](std::size_t owner) {
    BatchWorker worker(state, compiled, shared, streams, log);
    while (Batch* batch = pipeline.read(owner)) pipeline.analyse(worker, *batch);
    pipeline.free_batches(owner);
  };
  std::vector<std::thread> analysing;
  {
    const StopSignalsBlocked blocked;
    const auto threads = static_cast<std::size_t>(threads_within_address_limit(workers - 1));
    for (std::size_t owner = 0; owner < threads; ++owner) {
      // Where no more threads can be had (a limit on processes or on
      // memory), those started do the work, or this thread alone.
      try {
        analysing.emplace_back(analyse, owner);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  if (!pipeline.write_all(here, owners - 1)) {
    if (analysing.empty()) check_output_error(output, "DTBOUT", streams.err);
    // A worker may be waiting for more of the text (a pipe kept open), so
    // the run ends without waiting for them, as the one-thread loop ends at
    // the record that failed, with the streams it wrote flushed (the
    // workers' own streams are theirs until they end).
    handle_output_error(output, "DTBOUT", streams.err);
    std::fflush(streams.err);
    std::fflush(streams.out);
    if (state.settings.log_stream) std::fflush(state.settings.log_stream.get());
    std::_Exit(1);
  }
  for (std::thread& thread : analysing) thread.join();
}

}  // namespace varno
