// varno-check: the findings of the grammar checks, or a rule or the lexicon
// as a Graphviz diagram.
#include <cstdio>
#include <cstring>
#include <string>

#include "check/grammar_check.h"
#include "common/messages.h"

namespace {

// Turns the command line into program settings and a request, then hands both to
// run_grammar_check, whose result becomes the exit status. Options are all parsed before the check
// starts, so an unknown or incomplete one ends the run with the usage text on standard error and
// status 2.
constexpr const char* USAGE =
    "Usage:  varno-check [-c char] [-x ctlfile] [--dot RULE | --dot-lexicon]\n"
    "    -c char       make char the comment character (default is ;)\n"
    "    -x ctlfile    specify the control file (default is varno.ctl)\n"
    "    --dot RULE    write rule RULE (its number or name) as a Graphviz diagram\n"
    "    --dot-lexicon write the lexicon's sections and alternations as one\n";

int usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  varno::install_out_of_memory_handler();
  varno::ProgramState state;
  varno::CheckRequest request;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "--dot-lexicon") == 0) {
      request.dot_lexicon = true;
    } else if (std::strcmp(arg, "--dot") == 0 && value) {
      // Without a following argument, --dot fits no branch and ends in usage().
      request.dot_rule = value;
      ++i;
    } else if ((std::strcmp(arg, "-c") == 0 || std::strcmp(arg, "-x") == 0) && value) {
      if (arg[1] == 'c') {
        // Only the first byte of the value counts: "-c %x" sets '%'.
        state.settings.comment_char = static_cast<unsigned char>(value[0]);
      } else {
        state.settings.control_file = value;
      }
      ++i;
    } else if (std::strncmp(arg, "-c", 2) == 0 && arg[2] != '\0') {
      // The joined form, as in "-c%". A bare -c at the end of the line fails the arg[2] test and
      // falls through to usage().
      state.settings.comment_char = static_cast<unsigned char>(arg[2]);
    } else if (std::strncmp(arg, "-x", 2) == 0 && arg[2] != '\0') {
      state.settings.control_file = arg + 2;
    } else {
      return usage();
    }
  }
  if (request.dot_rule && request.dot_lexicon) return usage();
  return varno::run_grammar_check(state, request, stdout, stderr);
}
