// varno-generate: the surface forms that the rules allow for lexical forms,
// or with -a for analyses, given as arguments or one a line on standard
// input, under the language of a control file.
#include "driver/form_generation.h"

namespace {

constexpr varno::WordToolDescription GENERATE{
    "varno-generate", 'a',
    "Usage:  varno-generate [-c char] [-x ctlfile] [-a] [-r] [-u] [-j threads] [form...]\n"
    "    -c char      make char the comment character (default is ;)\n"
    "    -x ctlfile   specify the control file (default is varno.ctl)\n"
    "    -a           each form is an analysis: generate every lexical form\n"
    "                 whose glosses join to it\n"
    "    -r           raw: decompositions without the decomposition changes\n"
    "    -u           write each form's lines at once (default on a terminal)\n"
    "    -j threads   work on this many threads (default is one a CPU; -u: one)\n"
    "  Without forms, each line of standard input is one form.\n"};

}  // namespace

int main(int argc, char* argv[]) {
  return varno::run_word_tool(argc, argv, GENERATE, varno::make_form_generation);
}
