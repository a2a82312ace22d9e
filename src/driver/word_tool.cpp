/*
 * Drives a command-line tool that works on one item at a time, taken from the arguments or from
 * the lines of standard input. Options are parsed first, because they fill the settings that
 * start-up reads; the language is compiled only after start-up has loaded it, and the tool is made
 * over both. One ItemSource then feeds either a single worker on this thread or the parallel item
 * loop. Results collect in the buffer of standard output, so the flush at the end decides between
 * status 0 and 1.
 */
#include "driver/word_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/messages.h"
#include "common/stream_write.h"
#include "driver/options.h"
#include "driver/parallel_items.h"
#include "driver/parallel_loop.h"
#include "driver/program.h"

namespace varno {

namespace {

constexpr std::size_t STREAM_BUFFER = 1 << 16;

}  // namespace

int parse_word_tool_options(int argc, char* argv[], const WordToolDescription& tool,
                            RunSettings& settings, WordToolOptions& options, int error_fd) {
  // The tool's own letter is added without a colon, so it takes no argument. It is compared after
  // the shared letters below, so it must differ from c, x, r, u and j.
  const std::string letters = std::string("c:x:ruj:") + tool.own_option;
  OptionScanner scanner(error_fd);
  int errors = 0;
  for (int letter; (letter = scanner.next_option(argc, argv, letters.c_str())) != OPTIONS_END;) {
    if (letter == 'c') {
      settings.comment_char = static_cast<unsigned char>(scanner.option_argument()[0]);
      settings.comment_text = scanner.option_argument();
    } else if (letter == 'x') {
      settings.control_file = scanner.option_argument();
    } else if (letter == 'r') {
      options.raw = true;
    } else if (letter == 'u') {
      options.unbuffered = true;
    } else if (letter == 'j') {
      options.threads = thread_count(scanner.option_argument());
      // Zero marks a bad number here; left in options.threads without an error, it means that -j
      // was not given.
      if (options.threads == 0) {
        std::fprintf(stderr, "%s: bad number of threads\n",
                     argc > 0 && argv[0] ? argv[0] : tool.name);
        ++errors;
      }
    } else if (letter == tool.own_option) {
      options.own = true;
    } else if (letter == OPTION_HELP) {
      options.show_help = true;
    } else if (letter == OPTION_VERSION) {
      options.show_version = true;
    } else {
      ++errors;
    }
  }
  for (int i = scanner.next_index(); i < argc; ++i) options.items.emplace_back(argv[i]);
  options.from_arguments = !options.items.empty();
  return errors;
}

// getline allocates and grows the buffer with malloc, hence free; the pointer is still null if no
// line was read.
ItemSource::~ItemSource() { std::free(line_); }

bool ItemSource::next(std::string& item) {
  if (options_.from_arguments) {
    if (next_argument_ == options_.items.size()) return false;
    item = options_.items[next_argument_++];
    return true;
  }
  // A negative result covers both the end of the input and a read error; either one ends the
  // items.
  const ssize_t got = getline(&line_, &room_, in_);
  if (got < 0) return false;
  auto length = static_cast<std::size_t>(got);
  // "abc\r\n" arrives with length 5 and becomes "abc". A carriage return goes only together with a
  // line feed, so a last line "abc\r" keeps it. A bare "\n" gives an empty item, not the end.
  if (length > 0 && line_[length - 1] == '\n') {
    --length;
    if (length > 0 && line_[length - 1] == '\r') --length;
  }
  item.assign(line_, length);
  return true;
}

void write_fields(std::FILE* out, std::string_view first, std::string_view second) {
  put_bytes(out, first);
  put_char(out, '\t');
  put_bytes(out, second);
  put_char(out, '\n');
}

void write_fields(std::FILE* out, std::string_view first, std::string_view second,
                  std::string_view third) {
  put_bytes(out, first);
  put_char(out, '\t');
  put_bytes(out, second);
  put_char(out, '\t');
  put_bytes(out, third);
  put_char(out, '\n');
}

int run_word_tool(int argc, char* argv[], const WordToolDescription& tool, MakeItemTool make) {
  install_out_of_memory_handler();
  ProgramState state;
  WordToolOptions options;
  if (parse_word_tool_options(argc, argv, tool, state.settings, options) > 0) {
    std::fputs(tool.usage, stderr);
    return 2;
  }
  // Answered before start-up, so neither needs a control file or a lexicon. When both are given,
  // only the usage text is written.
  if (options.show_help || options.show_version) {
    if (options.show_help) {
      std::fputs(tool.usage, stdout);
    } else {
      std::fprintf(stdout, "%s %d.%d.%d\n", tool.name, VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Another program that drives the tool a line at a time must see each
  // answer before it sends the next word.
  if (!options.from_arguments && isatty(STDIN_FILENO) != 0) options.unbuffered = true;
  // setvbuf has to come before the first write to the stream, so it stands ahead of start-up and
  // the item loop.
  if (!options.unbuffered) std::setvbuf(stdout, nullptr, _IOFBF, STREAM_BUFFER);

  if (const int status = start_up_quietly(state, stderr)) return status;
  const CompiledLanguage compiled(state.language);
  ItemSource source(options, stdin);
  // A tool driven a line at a time answers each line at once, on this thread.
  const int threads = options.unbuffered ? 1 : worker_count(options.threads, false);
  if (threads == 1) {
    const std::unique_ptr<ItemTool> worker = make(state, compiled, options, stderr);
    std::string item;
    while (source.next(item)) {
      worker->process(item, stdout);
      if (options.unbuffered) std::fflush(stdout);
    }
  } else {
    process_items_parallel(source, threads, state, compiled, options, make, stdout, stderr);
  }
  // The flush can succeed although an earlier write failed; the stream's error flag still
  // remembers that one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the results to standard output\n", tool.name);
    return 1;
  }
  return 0;
}

}  // namespace varno
