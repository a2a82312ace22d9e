// varno-lookup: the analyses of words given as arguments or one a line on
// standard input, under the language and text settings of a control file.
#include "driver/word_lookup.h"

namespace {

constexpr varno::WordToolDescription LOOKUP{
    "varno-lookup", 'e',
    "Usage:  varno-lookup [-c char] [-x ctlfile] [-e] [-r] [-u] [-j threads] [word...]\n"
    "    -c char      make char the comment character (default is ;)\n"
    "    -x ctlfile   specify the control file (default is varno.ctl)\n"
    "    -e           explain each word's analyses, or why it has none\n"
    "    -r           raw: no capitals folded, no changes applied\n"
    "    -u           write each word's lines at once (default on a terminal)\n"
    "    -j threads   work on this many threads (default is one a CPU; -u: one)\n"
    "  Without words, each line of standard input is one word.\n"};

}  // namespace

int main(int argc, char* argv[]) {
  return varno::run_word_tool(argc, argv, LOOKUP, varno::make_word_lookup);
}
