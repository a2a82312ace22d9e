#include "driver/program.h"

#include <unistd.h>

#include "common/file_opener.h"
#include "common/messages.h"
#include "driver/options.h"
#include "driver/run_settings.h"
#include "driver/start_up.h"
#include "driver/word_loop.h"

namespace varno {

namespace {

constexpr std::size_t STREAM_BUFFER = 1 << 16;

}  // namespace

void write_banner(std::FILE* out) {
  std::fputs("VARNO TWO-LEVEL PROCESSOR\n", out);
  std::fprintf(out, "Version %d.%d.%d (%s)\n", VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH,
               VERSION_DATE);
}

int run_program(int argc, char* argv[]) {
  open_closed_standard_descriptors();
  // A progress dot per word would otherwise cost a system call per word.
  // On a terminal the screen stays as immediate as it always was; elsewhere
  // the messages go out in large blocks, in the same order. Everything that
  // reads an answer or writes to the descriptor directly flushes first, and
  // the exit paths flush.
  if (isatty(STDERR_FILENO) == 0) std::setvbuf(stderr, nullptr, _IOFBF, STREAM_BUFFER);
  if (isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, STREAM_BUFFER);
  install_out_of_memory_handler();
  write_banner(stderr);
  // The option messages go straight to the descriptor; the banner must be
  // out before them.
  std::fflush(stderr);

  ProgramState state;
  RunSettings& settings = state.settings;
  if (parse_options(argc, argv, settings) > 0) {
    print_usage(stderr);
    return 2;
  }
  if (settings.show_help || settings.show_version) {
    if (settings.show_help) {
      print_usage(stdout);
    } else {
      print_version(stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  TerminalConsole console;
  // Standard input that holds the text answers no question.
  FileDialogue dialogue{settings.input_file == STANDARD_STREAM ? nullptr : stdin, stderr, &console,
                        settings.overwrite_output};
  // A database on standard output must stay clean: what would go there goes
  // to standard error, where every failed word is already shown once.
  const bool database_on_stdout = settings.output_file == STANDARD_STREAM;
  std::FILE* notices = database_on_stdout ? stderr : stdout;
  const bool stdout_redirected = isatty(STDOUT_FILENO) == 0;
  if (const int status = start_up(state, dialogue, notices, stderr)) return status;
  return process_words(
      state, dialogue,
      {notices, stderr, stdout_redirected && !database_on_stdout, stdout_redirected});
}

}  // namespace varno
