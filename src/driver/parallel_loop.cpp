#include "driver/parallel_loop.h"

#include <sched.h>
#include <stdio_ext.h>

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
#include "common/output_file.h"
#include "common/stream_write.h"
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
// bytes: large enough that handing it over costs little against analysing
// it, small enough that the pool of batches stays small.
constexpr std::size_t BATCH_WORDS = 512;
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

// Analyses whole batches with a recognizer and a cache of its own.
class BatchWorker {
 public:
  BatchWorker(const ProgramState& state, SharedResultCache& shared, bool copy_failures, bool log)
      : settings_(state.settings),
        shared_(shared),
        recognizer_(state.language),
        marker_(static_cast<char>(state.text_control.ambiguity_marker)),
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
  char marker_;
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

// Puts the batches out in the order of the one-thread loop.
class BatchWriter {
 public:
  BatchWriter(RunSettings& settings, OutputFile& output, const WordLoopStreams& streams)
      : settings_(settings), output_(output), streams_(streams),
        log_(settings.log_stream.get()) {}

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
  const std::string_view err = batch.err.bytes();
  const std::string_view out = batch.out.bytes();
  const std::string_view log = log_ ? batch.log.bytes() : std::string_view();
  const std::string_view db = batch.db.bytes();
  std::FILE* db_stream = output_.stream();
  // A batch whose log and records fit in the buffers writes nothing to
  // those files, so no record of it can fail there.
  const bool whole = fits(db_stream, db.size()) && (log_ == nullptr || fits(log_, log.size()));
  std::size_t at_err = 0;
  std::size_t at_out = 0;
  std::size_t at_log = 0;
  std::size_t at_db = 0;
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
    if (whole) continue;
    if (log_) {
      put_share(log_, log, at_log, share.log);
      if (record.has_word() &&
          drop_failed_log(settings_.log_stream, *settings_.log_file_name, streams_.err))
        log_ = nullptr;
    }
    put_share(db_stream, db, at_db, share.db);
    if (output_.failed()) return false;
  }
  if (whole) {
    if (log_) put_share(log_, log, at_log, log.size());
    put_share(db_stream, db, at_db, db.size());
  }
  if (batch.last) put_bytes(streams_.err, batch.tail);
  return true;
}

// The queues between the reader, the workers and the writer, over a fixed
// pool of batches. Batches go from free to work to done and back to free;
// the writer takes the done ones in order of their sequence numbers. At
// most the pool's size are in flight, so sequence % size names a slot.
class Pipeline {
 public:
  explicit Pipeline(std::size_t batches) : done_(batches, nullptr) {
    for (std::size_t i = 0; i < batches; ++i) {
      pool_.push_back(std::make_unique<Batch>());
      free_.push_back(pool_.back().get());
    }
  }

  // A free batch, or none once stopped.
  Batch* take_free() {
    std::unique_lock lock(mutex_);
    free_ready_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) return nullptr;
    Batch* batch = free_.back();
    free_.pop_back();
    return batch;
  }
  void put_work(Batch* batch) {
    {
      std::lock_guard lock(mutex_);
      work_.push_back(batch);
    }
    work_ready_.notify_one();
  }
  // No more work comes.
  void end_work() {
    {
      std::lock_guard lock(mutex_);
      work_ended_ = true;
    }
    work_ready_.notify_all();
  }
  // The next batch to analyse, or none when the work has ended or stopped.
  Batch* take_work() {
    std::unique_lock lock(mutex_);
    work_ready_.wait(lock, [&] { return stopped_ || work_ended_ || !work_.empty(); });
    if (stopped_ || work_.empty()) return nullptr;
    Batch* batch = work_.front();
    work_.pop_front();
    return batch;
  }
  void put_done(Batch* batch) {
    {
      std::lock_guard lock(mutex_);
      done_[batch->sequence % done_.size()] = batch;
    }
    done_ready_.notify_one();
  }
  Batch* take_done(std::uint64_t sequence) {
    Batch*& slot = done_[sequence % done_.size()];
    std::unique_lock lock(mutex_);
    done_ready_.wait(lock, [&] { return slot != nullptr && slot->sequence == sequence; });
    Batch* batch = slot;
    slot = nullptr;
    return batch;
  }
  void give_back(Batch* batch) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(batch);
    }
    free_ready_.notify_one();
  }
  // Ends the reader and the workers at their next hand-over.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    free_ready_.notify_all();
    work_ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_ready_;
  std::condition_variable work_ready_;
  std::condition_variable done_ready_;
  std::vector<std::unique_ptr<Batch>> pool_;
  std::vector<Batch*> free_;
  std::deque<Batch*> work_;
  std::vector<Batch*> done_;
  bool work_ended_ = false;
  bool stopped_ = false;
};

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
  // Enough batches for every worker to hold one while another waits for it.
  Pipeline pipeline(2 * static_cast<std::size_t>(workers) + 2);

  // Analyses the next records on this thread; true at the end of the text.
  std::optional<BatchWorker> own;
  Batch* here = pipeline.take_free();
  const auto run_here = [&](std::size_t words) {
    reader.fill(*here, words);
    if (!own) own.emplace(state, shared, streams.copy_failures, log);
    own->process(*here);
    if (!writer.write(*here)) check_output_error(output, "DTBOUT", streams.err);
    return here->last;
  };
  if (!start_always) {
    // The start of the text goes word by word, as in the one-thread loop: a
    // short text starts no thread, and whatever ends a run early there (a
    // failed output, exhausted memory) ends it after the same words.
    for (std::size_t n = 0; n < BATCH_WORDS; ++n)
      if (run_here(1)) return;
  }

  const auto analyse = [&] {
    BatchWorker worker(state, shared, streams.copy_failures, log);
    while (Batch* batch = pipeline.take_work()) {
      worker.process(*batch);
      pipeline.put_done(batch);
    }
  };
  const auto read = [&] {
    for (std::uint64_t sequence = 0;; ++sequence) {
      Batch* batch = pipeline.take_free();
      if (batch == nullptr) break;
      reader.fill(*batch, BATCH_WORDS);
      batch->sequence = sequence;
      pipeline.put_work(batch);
      if (batch->last) break;
    }
    pipeline.end_work();
  };
  std::vector<std::thread> analysing;
  std::thread reading;
  try {
    for (int n = 0; n < workers; ++n) analysing.emplace_back(analyse);
    reading = std::thread(read);
  } catch (const std::system_error&) {
    // No thread to be had (a limit on processes or on memory): nothing has
    // been handed over yet, so the rest of the text is analysed here.
    pipeline.stop();
    for (std::thread& thread : analysing) thread.join();
    while (!run_here(BATCH_WORDS)) {
    }
    return;
  }
  pipeline.give_back(here);
  const auto join_all = [&] {
    reading.join();
    for (std::thread& thread : analysing) thread.join();
  };

  for (std::uint64_t sequence = 0;; ++sequence) {
    Batch* batch = pipeline.take_done(sequence);
    const bool last = batch->last;
    if (!writer.write(*batch)) {
      pipeline.stop();
      join_all();
      check_output_error(output, "DTBOUT", streams.err);
      return;
    }
    pipeline.give_back(batch);
    if (last) break;
  }
  join_all();
}

}  // namespace varno
