#include "driver/parallel_loop.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/resource.h>

#include <algorithm>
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
#include "driver/word_analysis.h"
#include "output/record_writer.h"
#include "recognizer/recognizer.h"
#include "recognizer/result_cache.h"
#include "textin/word_reader.h"

namespace varno {

namespace {

// A batch ends after this many records, or once its text passes this many
// bytes: large enough that handing it over (a wake-up of a sleeping thread,
// and its data moving between caches) costs little against analysing it,
// small enough that the pool of batches stays small.
constexpr std::size_t BATCH_WORDS = 4096;
constexpr std::size_t BATCH_TEXT = 256 * 1024;
// Each worker's own cache, in front of the one they share.
constexpr std::size_t WORKER_CACHE_ENTRIES = 4096;

// Where one record's share of each of its batch's streams ends.
struct Share {
  std::size_t err;
  std::size_t out;
  std::size_t log;
  std::size_t db;
  bool failed;  // the record has a word and no analysis
};

struct Batch {
  std::uint64_t sequence = 0;
  // records[0 .. count) are the batch's; the rest keep their room.
  std::vector<WordRecord> records;
  std::size_t count = 0;
  // Per record: what the reader wrote to standard error and to the
  // notices while reading it, written before its share.
  std::vector<std::string> reader_err;
  std::vector<std::string> notes;
  std::vector<Share> shares;
  MemoryStream err;
  MemoryStream out;
  MemoryStream log;
  MemoryStream db;
  bool last = false;  // the text ends with this batch
  std::string tail;   // then: what the reader wrote at the end
};

// The word reader, writing into memory what it would write to the streams.
class BatchReader {
 public:
  struct Options {
    bool count_at_end;
    const char* input_name;
  };
  BatchReader(std::FILE* input, const TextControl& control, const Options& options)
      : reader_(input, control,
                {count_.get(), notices_.get(), options.count_at_end, options.input_name}),
        notices_possible_(!control.text_changes.empty()) {}

  // Fills `batch` with at most `words` records.
  void fill(Batch& batch, std::size_t words);

 private:
  MemoryStream count_;
  MemoryStream notices_;
  WordReader reader_;
  bool notices_possible_;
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
    if (!reader_.next_word(record)) {
      batch.last = true;
      take_written(count_, batch.tail);
      return;
    }
    take_written(count_, batch.reader_err[batch.count]);
    if (notices_possible_) {
      take_written(notices_, batch.notes[batch.count]);
    } else {
      batch.notes[batch.count].clear();
    }
    text += record.word.size() + record.format_text.size() + record.trailing_text.size();
    ++batch.count;
  }
}

// Analyses whole batches with a recognizer and a cache of its own, over the
// run's one compiled language.
class BatchWorker {
 public:
  BatchWorker(const ProgramState& state, const CompiledLanguage& compiled,
              SharedResultCache& shared, bool copy_failures, bool log)
      : settings_(state.settings),
        shared_(shared),
        recognizer_(state.language, compiled.machine, compiled.trees),
        marker_(ambiguity_marker_text(state.text_control)),
        copy_failures_(copy_failures),
        log_(log) {}

  void process(Batch& batch);

 private:
  const RunSettings& settings_;
  SharedResultCache& shared_;
  Recognizer recognizer_;
  ResultCache cache_{WORKER_CACHE_ENTRIES};
  RecognitionResults results_;
  ChangeScratch scratch_;
  std::string marker_;
  bool copy_failures_;
  bool log_;
};

void BatchWorker::process(Batch& batch) {
  batch.err.rewind();
  batch.out.rewind();
  batch.log.rewind();
  batch.db.rewind();
  batch.shares.resize(batch.count);
  std::FILE* err = batch.err.get();
  std::FILE* out = batch.out.get();
  std::FILE* log = log_ ? batch.log.get() : nullptr;
  for (std::size_t i = 0; i < batch.count; ++i) {
    WordRecord& record = batch.records[i];
    Share& share = batch.shares[i];
    share.failed = false;
    if (record.has_word()) {
      if (!cache_.find(record.analysis_form, results_)) {
        bool keep = true;
        if (!shared_.find(record.analysis_form, results_)) {
          recognizer_.recognize(record.analysis_form, false, log, err, results_);
          keep = !recognizer_.last_call_wrote();
          if (keep) shared_.store(record.analysis_form, results_);
        }
        if (keep) cache_.store(record.analysis_form, results_);
      }
      take_results(results_, record);
      if (record.analyses.empty()) {
        share.failed = true;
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

// True when `bytes` more bytes go into the stream's buffer without a write.
bool fits(std::FILE* stream, std::size_t bytes) {
  return __fpending(stream) + bytes < __fbufsize(stream);
}

// Writes all[from .. end) and moves `from` to `end`.
void put_share(std::FILE* stream, std::string_view all, std::size_t& from, std::size_t end) {
  if (end > from) fwrite_unlocked(all.data() + from, 1, end - from, stream);
  from = end;
}

// Puts all[from .. end), one record's share after the shares of earlier
// records held back since all[from], so that whatever reaches the file
// reaches it with the same record as in the one-thread loop: shares that fit
// in the buffer are held back and written together later, and a share that
// does not fit is written alone, after those before it. True when it wrote
// (and the stream must be checked).
bool put_record(std::FILE* stream, std::string_view all, std::size_t& from,
                std::size_t previous_end, std::size_t end) {
  if (fits(stream, end - from)) return false;
  put_share(stream, all, from, previous_end);
  put_share(stream, all, from, end);
  return true;
}

// Puts the batches out in the order of the one-thread loop.
class BatchWriter {
 public:
  BatchWriter(RunSettings& settings, OutputFile& output, const WordLoopStreams& streams)
      : settings_(settings), output_(output), streams_(streams), log_(settings.log_stream.get()) {}

  // False when the output has failed with a record of the batch; what the
  // one-thread loop writes up to that record is out.
  bool write(Batch& batch);

 private:
  RunSettings& settings_;
  OutputFile& output_;
  const WordLoopStreams& streams_;
  std::FILE* log_;  // none once given up
  ProgressMarks progress_;
};

bool BatchWriter::write(Batch& batch) {
  // A memory stream fails only when it cannot grow.
  if (batch.err.failed() || batch.out.failed() || batch.log.failed() || batch.db.failed())
    die_out_of_memory();
  const std::string_view err = batch.err.bytes();
  const std::string_view out = batch.out.bytes();
  const std::string_view log = log_ ? batch.log.bytes() : std::string_view();
  const std::string_view db = batch.db.bytes();
  std::FILE* db_stream = output_.stream();
  std::size_t at_err = 0;
  std::size_t at_out = 0;
  std::size_t at_log = 0;
  std::size_t at_db = 0;
  std::size_t log_end = 0;  // where the previous record's share ends
  std::size_t db_end = 0;
  for (std::size_t i = 0; i < batch.count; ++i) {
    const WordRecord& record = batch.records[i];
    const Share& share = batch.shares[i];
    if (!batch.reader_err[i].empty()) put_bytes(streams_.err, batch.reader_err[i]);
    if (!batch.notes[i].empty()) put_bytes(streams_.out, batch.notes[i]);
    put_share(streams_.err, err, at_err, share.err);
    if (record.has_word()) {
      if (share.failed) {
        progress_.failed(streams_.err, record);
      } else {
        progress_.analysed(streams_.err);
      }
    }
    put_share(streams_.out, out, at_out, share.out);
    if (log_) {
      if (put_record(log_, log, at_log, log_end, share.log) && record.has_word() &&
          drop_failed_log(settings_.log_stream, *settings_.log_file_name, streams_.err))
        log_ = nullptr;
      log_end = share.log;
    }
    if (put_record(db_stream, db, at_db, db_end, share.db) && output_.failed()) return false;
    db_end = share.db;
  }
  // What is left fits in the buffers.
  if (log_) put_share(log_, log, at_log, log.size());
  put_share(db_stream, db, at_db, db.size());
  if (batch.last) put_bytes(streams_.err, batch.tail);
  return true;
}

// The hand-overs between the workers and the calling thread, over a fixed
// pool of batches. Every worker takes the next batch from the word reader
// (one worker at a time), analyses it and parks it; the calling thread puts
// the parked batches out in text order. So a worker waits for nobody but
// the reader while there is a free batch, and the calling thread, which
// alone writes to the streams, is woken once a batch. The pool holds every
// batch in flight, so sequence % size names a slot.
class Pipeline {
 public:
  Pipeline(std::size_t batches, BatchReader& reader, BatchWriter& writer)
      : reader_(reader), parked_(batches, nullptr), writer_(writer) {
    for (std::size_t i = 0; i < batches; ++i) {
      pool_.push_back(std::make_unique<Batch>());
      free_.push_back(pool_.back().get());
    }
  }

  // A free batch filled with the next records, or none at the end of the
  // text or once the output has failed.
  Batch* read() {
    Batch* batch = take_free();
    if (batch == nullptr) return nullptr;
    std::lock_guard lock(read_mutex_);
    if (read_ended_) {
      give_back(batch);
      return nullptr;
    }
    reader_.fill(*batch, BATCH_WORDS);
    batch->sequence = next_read_++;
    read_ended_ = batch->last;
    return batch;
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

  // On the calling thread: puts out every batch in order up to the last.
  // False when a record could not be written; the workers have then been
  // stopped, and the program must end through the output-error check.
  bool write_all() {
    for (;;) {
      Batch* batch = nullptr;
      {
        std::unique_lock lock(park_mutex_);
        parked_ready_.wait(lock, [&] { return head() != nullptr; });
        batch = head();
        parked_[next_write_ % parked_.size()] = nullptr;
        ++next_write_;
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

  // For a run without workers: puts out what is parked, in order.
  bool write_parked() {
    for (;;) {
      Batch* batch = nullptr;
      {
        std::lock_guard lock(park_mutex_);
        batch = head();
        if (batch == nullptr) return true;
        parked_[next_write_ % parked_.size()] = nullptr;
        ++next_write_;
      }
      if (!writer_.write(*batch)) return false;
      give_back(batch);
    }
  }

 private:
  // The oldest batch not yet put out when it is parked (under park_mutex_).
  Batch* head() const {
    Batch* batch = parked_[next_write_ % parked_.size()];
    return batch != nullptr && batch->sequence == next_write_ ? batch : nullptr;
  }
  Batch* take_free() {
    std::unique_lock lock(pool_mutex_);
    free_ready_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) return nullptr;
    Batch* batch = free_.back();
    free_.pop_back();
    return batch;
  }
  void give_back(Batch* batch) {
    {
      std::lock_guard lock(pool_mutex_);
      free_.push_back(batch);
    }
    free_ready_.notify_one();
  }
  void stop() {
    {
      std::lock_guard lock(pool_mutex_);
      stopped_ = true;
    }
    free_ready_.notify_all();
  }

  std::vector<std::unique_ptr<Batch>> pool_;
  std::mutex pool_mutex_;
  std::condition_variable free_ready_;
  std::vector<Batch*> free_;
  bool stopped_ = false;

  std::mutex read_mutex_;
  BatchReader& reader_;
  std::uint64_t next_read_ = 0;
  bool read_ended_ = false;

  std::mutex park_mutex_;
  std::condition_variable parked_ready_;
  std::vector<Batch*> parked_;
  std::uint64_t next_write_ = 0;

  BatchWriter& writer_;
};

// Blocks the signals that stop a run on the calling thread for its
// lifetime, so that threads started meanwhile never take them: a stop's
// message must come after the last bytes written, and only the thread that
// writes can see to that.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal_number);
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  }
  ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// How many threads fit under a limit on the address space: each costs its
// stack and the reserve of its allocation arena, about THREAD_ADDRESS_SPACE
// together, and half the limit is kept for the rest of the run.
constexpr std::uint64_t THREAD_ADDRESS_SPACE = 96ULL << 20;
int threads_within_address_limit(int wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  const std::uint64_t room = limit.rlim_cur / 2 / THREAD_ADDRESS_SPACE;
  return static_cast<int>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(wanted)));
}

}  // namespace

int worker_count(int requested, bool trace) {
  if (trace) return 1;
  if (requested > 0) return requested;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::clamp(CPU_COUNT(&cpus), 1, MAX_THREADS);
}

void process_words_parallel(ProgramState& state, std::FILE* input, const char* input_name,
                            OutputFile& output, const WordLoopStreams& streams, int workers,
                            bool start_always) {
  const bool log = state.settings.log_stream != nullptr;
  BatchReader reader(input, state.text_control, {streams.count_at_end, input_name});
  BatchWriter writer(state.settings, output, streams);
  SharedResultCache shared(RESULT_CACHE_ENTRIES);
  const CompiledLanguage compiled(state.language);

  if (!start_always) {
    // The start of the text goes word by word, as in the one-thread loop: a
    // short text starts no thread, and whatever ends a run early there (a
    // failed output, exhausted memory) ends it after the same words.
    Batch here;
    BatchWorker worker(state, compiled, shared, streams.copy_failures, log);
    for (std::size_t n = 0; n < BATCH_WORDS; ++n) {
      reader.fill(here, 1);
      worker.process(here);
      if (!writer.write(here)) check_output_error(output, "DTBOUT", streams.err);
      if (here.last) return;
    }
  }

  // Enough batches for every worker to hold one while others are parked.
  Pipeline pipeline(2 * static_cast<std::size_t>(workers) + 2, reader, writer);
  const auto analyse = [&] {
    BatchWorker worker(state, compiled, shared, streams.copy_failures, log);
    while (Batch* batch = pipeline.read()) {
      worker.process(*batch);
      pipeline.park(batch);
    }
  };
  std::vector<std::thread> analysing;
  {
    const StopSignalsBlocked blocked;
    for (int n = threads_within_address_limit(workers); n > 0; --n) {
      // Where no more threads can be had (a limit on processes or on
      // memory), those started do the work.
      try {
        analysing.emplace_back(analyse);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  bool written = true;
  if (analysing.empty()) {
    // Not one: this thread does it all, a batch at a time.
    BatchWorker worker(state, compiled, shared, streams.copy_failures, log);
    while (written) {
      Batch* batch = pipeline.read();
      if (batch == nullptr) break;
      worker.process(*batch);
      pipeline.park(batch);
      written = pipeline.write_parked();
    }
  } else if (!pipeline.write_all()) {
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
  if (!written) check_output_error(output, "DTBOUT", streams.err);
}

}  // namespace varno
