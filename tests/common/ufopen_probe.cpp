// A small program around ufopen, so that tests can run the real console
// dialogues on a pseudo-terminal, or with no terminal at all.
//   ufopen_probe MODE [NAME [INPUT]]
// opens INPUT for reading first when given (the output must then differ from
// it), then NAME in MODE; writes "written" into a file opened for writing.
// Status 0 when the file opened, 2 when the opener gave up.
#include <cstdio>
#include <string>

#include "common/file_opener.h"

int main(int argc, char* argv[]) {
  if (argc < 2) return 3;
  varno::TerminalConsole console;
  varno::FileDialogue dialogue{stdin, stderr, &console};
  varno::FilePtr input;
  if (argc > 3) {
    std::string input_name = argv[3];
    input = varno::ufopen(input_name, "r", dialogue);
    if (!input) return 2;
  }
  std::string name = argc > 2 ? argv[2] : "";
  varno::FilePtr file = varno::ufopen(name, argv[1], dialogue, input.get());
  if (!file) return 2;
  std::fprintf(stderr, "\nopened %s\n", name.c_str());
  if (argv[1][0] != 'r') std::fputs("written", file.get());
  return 0;
}
