#include "driver/word_loop.h"

#include <unistd.h>

#include <array>

#include "changes/change.h"
#include "common/file_opener.h"
#include "common/stream_write.h"
#include "driver/compiled_language.h"
#include "driver/log_file.h"
#include "driver/parallel_loop.h"
#include "driver/progress_marks.h"
#include "driver/start_up.h"
#include "output/record_writer.h"
#include "recognizer/recognizer.h"
#include "textin/text_control.h"
#include "textin/word_reader.h"

namespace varno {

namespace {

constexpr std::size_t OUTPUT_BUFFER = 1 << 16;

// The files start-up read, by name, which the log must never replace.
std::vector<std::string> files_read(const ProgramState& state) {
  const RunSettings& settings = state.settings;
  std::vector<std::string> names = state.language.lexicon.files;  // with its includes
  for (const std::optional<std::string>& name : {settings.control_file, settings.text_control_file,
                                                 settings.rules_file, settings.lexicon_file})
    if (name) names.push_back(*name);
  return names;
}

// Opens the input, the output and the log. 0, or the exit status when a
// file could not be opened.
int open_files(ProgramState& state, FileDialogue& dialogue, const WordLoopStreams& streams,
               FilePtr& input, OutputFile& output) {
  RunSettings& settings = state.settings;
  std::string input_name = settings.input_file.value_or("");
  const bool standard_input = input_name == STANDARD_STREAM;
  input = standard_input ? standard_stream(STDIN_FILENO, "r") : ufopen(input_name, "r", dialogue);
  if (!input) return 2;
  settings.input_file = input_name;
  // Standard input holds the text: a missing output name is asked for on
  // the console only.
  FileDialogue output_dialogue = dialogue;
  if (standard_input) output_dialogue.in = nullptr;
  std::string output_name = settings.output_file.value_or("");
  if (output_name == STANDARD_STREAM) {
    FilePtr stream = standard_stream(STDOUT_FILENO, "w");
    if (!stream) return 2;
    output.adopt(std::move(stream), output_name);
  } else if (!ufopen_output(output_name, output_dialogue, output, input.get())) {
    return 2;
  }
  settings.output_file = output_name;
  std::setvbuf(output.stream(), nullptr, _IOFBF, OUTPUT_BUFFER);

  // Only now, so that a run that stops in a file dialogue leaves an old log
  // whole; and never over a file that the run reads or writes.
  if (settings.log_file_name)
    settings.log_stream =
        open_log(*settings.log_file_name, files_read(state), input.get(), output, streams.err);
  return 0;
}

// The input's name in the reader's messages.
const char* input_shown(const RunSettings& settings) {
  return settings.input_file == STANDARD_STREAM ? "standard input" : settings.input_file->c_str();
}

// The one-thread loop. Each word is analysed, then written out (its dot or
// AF line, the analysis changes, its record) only after the next word has
// been read, where reading writes nothing: the next word's place in the
// result cache is then fetched from memory while this one is written. What
// every stream receives, and its order, stays that of reading, analysing
// and writing one word at a time: the recognizer's messages for a word come
// after the previous word's output, and the word count after the last
// record.
void process_words_one_thread(ProgramState& state, std::FILE* input, OutputFile& output,
                              const WordLoopStreams& streams, ResultCache& cache) {
  RunSettings& settings = state.settings;
  std::FILE* log = settings.log_stream.get();
  const std::string marker = ambiguity_marker_text(state.text_control);
  const bool read_ahead = reading_writes_nothing(state.text_control);
  const CompiledLanguage compiled(state.language);
  Recognizer recognizer(state.language, compiled.machine, compiled.trees, compiled.look_ahead,
                        compiled.moves);
  WordReader reader(
      input, state.text_control,
      {streams.err, streams.out, streams.count_at_end && !read_ahead, input_shown(settings)});
  std::array<WordRecord, 2> records;
  RecognitionResults results;
  ChangeScratch scratch;
  ProgressMarks progress;

  const auto write_out = [&](WordRecord& record) {
    if (record.has_word()) {
      if (!record.analyses.empty()) {
        progress.analysed(streams.err);
      } else {
        progress.failed(streams.err, record);
        if (streams.copy_failures) write_failure(streams.out, record);
        if (log) write_failure(log, record);
      }
      apply_result_changes(record, settings, scratch, streams.out);
      if (log && drop_failed_log(settings.log_stream, *settings.log_file_name, streams.err))
        log = nullptr;
    }
    dtbout(record, output, settings.write_word_field, marker, streams.err);
    give_back_results(record, results);
  };

  WordRecord* pending = nullptr;  // analysed, not yet written out
  for (std::size_t next = 0;; next ^= 1) {
    if (pending && !read_ahead) {
      write_out(*pending);
      pending = nullptr;
    }
    WordRecord& record = records[next];
    if (!reader.next_word(record)) break;
    // The trace shows every search, so nothing comes from the cache then.
    const bool cached = record.has_word() && !settings.trace;
    std::uint64_t hash = 0;
    if (cached) {
      hash = cache.hash_of(record.analysis_form);
      // Only a word written out before the look-up gives the fetch time.
      if (pending) cache.prefetch(hash);
    }
    if (pending) write_out(*pending);
    if (record.has_word()) {
      if (!cached || !cache.find(record.analysis_form, hash, results)) {
        recognizer.recognize(record.analysis_form, settings.trace, log, streams.err, results);
        if (cached && !recognizer.last_call_wrote())
          cache.store(record.analysis_form, hash, results);
      }
      take_results(results, record);
    }
    pending = &record;
  }
  if (pending) write_out(*pending);
  if (read_ahead && streams.count_at_end) reader.write_count();
}

int finish_files(RunSettings& settings, OutputFile& output, const WordLoopStreams& streams) {
  if (settings.log_stream) {
    std::fflush(settings.log_stream.get());
    drop_failed_log(settings.log_stream, *settings.log_file_name, streams.err);
  }
  // The last records may still sit in the buffer: a failure to write them
  // must not pass for success.
  finish_output(output, "DTBOUT", streams.err);
  return 0;
}

}  // namespace

int process_words(ProgramState& state, FileDialogue& dialogue, const WordLoopStreams& streams) {
  const int workers = worker_count(state.settings.threads, state.settings.trace);
  if (workers == 1) {
    ResultCache cache(RESULT_CACHE_ENTRIES);
    return process_words(state, dialogue, streams, cache);
  }
  FilePtr input;
  OutputFile output;
  if (const int status = open_files(state, dialogue, streams, input, output)) return status;
  process_words_parallel(state, input.get(), input_shown(state.settings), output, streams, workers,
                         state.settings.threads > 1);
  return finish_files(state.settings, output, streams);
}

int process_words(ProgramState& state, FileDialogue& dialogue, const WordLoopStreams& streams,
                  ResultCache& cache) {
  FilePtr input;
  OutputFile output;
  if (const int status = open_files(state, dialogue, streams, input, output)) return status;
  process_words_one_thread(state, input.get(), output, streams, cache);
  return finish_files(state.settings, output, streams);
}

}  // namespace varno
