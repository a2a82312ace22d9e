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
  std::fprintf(out, "Version %d.%d.%d (%s)\n", VERSION_MAJOR, VERSION_MINOR,
               VERSION_PATCH, VERSION_DATE);
}

int run_program(int argc, char* argv[]) {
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
  if (parse_options(argc, argv, state.settings) > 0) {
    print_usage(stderr);
    return 2;
  }
  TerminalConsole console;
  FileDialogue dialogue{stdin, stderr, &console};
  if (const int status = start_up(state, dialogue, stdout, stderr)) return status;
  return process_words(state, dialogue,
                       {stdout, stderr, isatty(STDOUT_FILENO) == 0});
}

}  // namespace varno
