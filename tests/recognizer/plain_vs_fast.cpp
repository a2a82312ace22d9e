// Runs a word list through the search with each node's NULL-surface pairs
// worked out at load and through the plain search, and compares them: the
// same results in the same order, and the same messages.
//
//   plain_vs_fast -d DIR -x ctlfile -w wordlist [-n COUNT]
//
// The control file and the list are read in DIR. The list holds one word a
// line, up to its first tab; COUNT bounds the words compared. Exits 0 when
// the searches agree on every word, 1 at the first word where they do not
// (written to standard error), 2 when the language cannot be loaded, and 77
// (skipped) when DIR or the list is missing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/options.h"
#include "driver/start_up.h"
#include "recognizer/recognizer.h"

namespace {

constexpr int SKIPPED = 77;

std::string dump(const varno::RecognitionResults& results) {
  std::string out;
  for (const varno::RecognitionResult& r : results) out += r.lexical_form + '\t' + r.gloss + '\n';
  return out;
}

// Recognizes `word`, returning what the search wrote.
std::string run(varno::Recognizer& recognizer, const std::string& word,
                varno::RecognitionResults& results) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* err = open_memstream(&text, &size);
  if (err == nullptr) std::abort();
  recognizer.recognize(word, false, nullptr, err, results);
  std::fclose(err);
  std::string messages(text, size);
  std::free(text);
  return messages;
}

}  // namespace

int main(int argc, char* argv[]) {
  varno::ProgramState state;
  std::string folder;
  std::string list;
  std::size_t count = SIZE_MAX;
  varno::OptionScanner scanner;
  for (int letter; (letter = scanner.next_option(argc, argv, "d:x:w:n:")) != varno::OPTIONS_END;) {
    const char* argument = scanner.option_argument();
    switch (letter) {
      case 'd':
        folder = argument;
        break;
      case 'x':
        state.settings.control_file = argument;
        break;
      case 'w':
        list = argument;
        break;
      case 'n':
        count = std::strtoul(argument, nullptr, 10);
        break;
      default:
        std::fputs("Usage: plain_vs_fast -d DIR -x ctlfile -w wordlist [-n COUNT]\n", stderr);
        return 2;
    }
  }
  if (chdir(folder.c_str()) != 0) return SKIPPED;
  std::ifstream words(list);
  if (!words) return SKIPPED;
  if (const int status = varno::start_up_quietly(state, stderr)) return status;
  varno::Recognizer fast(state.language);
  varno::Recognizer plain(state.language);
  plain.set_plain_search(true);
  int status = 0;
  std::size_t compared = 0;
  varno::RecognitionResults fast_results;
  varno::RecognitionResults plain_results;
  for (std::string line; compared < count && std::getline(words, line); ++compared) {
    const std::string word = line.substr(0, line.find('\t'));
    const std::string fast_messages = run(fast, word, fast_results);
    const std::string plain_messages = run(plain, word, plain_results);
    if (fast_results != plain_results || fast_messages != plain_messages) {
      std::fprintf(stderr, "the searches differ on '%s':\nfast:\n%s%splain:\n%s%s", word.c_str(),
                   dump(fast_results).c_str(), fast_messages.c_str(), dump(plain_results).c_str(),
                   plain_messages.c_str());
      status = 1;
      break;
    }
  }
  if (status == 0) std::printf("%zu words: the searches agree\n", compared);
  return status;
}
