// Checks the generated benchmark language against what its generator meant:
// the rules and the lexicon load without a single message, the rules accept
// every aligned form of expected.tsv and reject every one of rejected.tsv,
// every word of expected.tsv gets exactly the analyses listed for it, and
// the texts have the share of analysed words they were made with.
//
// usage: check_language DIR [TEXT...]
// DIR holds bench.rul, bench.lex, bench.tin, expected.tsv and rejected.tsv.
// Each TEXT is cut into words by the program's word reader under bench.tin,
// and every distinct analysis form is recognized once. Exit status 0 when
// every check held.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "changes/string_class.h"
#include "common/file_handle.h"
#include "common/file_opener.h"
#include "lexicon/language.h"
#include "lexicon/lexicon_loader.h"
#include "recognizer/recognizer.h"
#include "rules/rules_loader.h"
#include "textin/text_control.h"
#include "textin/word_reader.h"

namespace {

using Analyses = std::set<std::pair<std::string, std::string>>;  // (decomposition, gloss)

std::string read_stream(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// The pairs of two aligned strings, offered to the rules between two
// BOUNDARY pairs; true when every rule accepts and ends in a final state.
bool rules_accept(const varno::Recognizer& recognizer, const varno::RuleSet& rules,
                  const std::string& lexical, const std::string& surface, std::FILE* err) {
  std::vector<std::int16_t> states = recognizer.start_states();
  const varno::Symbol b = rules.boundary_symbol;
  if (recognizer.step_rules(b, b, states, err) != 0) return false;
  for (std::size_t i = 0; i < lexical.size(); ++i) {
    if (recognizer.step_rules(static_cast<unsigned char>(lexical[i]),
                              static_cast<unsigned char>(surface[i]), states, err) != 0)
      return false;
  }
  if (recognizer.step_rules(b, b, states, err) != 0) return false;
  return recognizer.check_final_states(states) == 0;
}

// The benchmark never asks for a file name; a question would be a fault.
class NoConsole final : public varno::Console {
 public:
  std::optional<std::string> read_answer() override { return std::nullopt; }
  const char* failure() const override { return "no console in the check"; }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::cerr << "usage: check_language DIR [TEXT...]\n";
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  varno::FilePtr messages(std::tmpfile());
  if (!messages) {
    std::cerr << "no temporary file\n";
    return 2;
  }

  varno::Language language;
  const auto load_start = std::chrono::steady_clock::now();
  const bool rules_loaded =
      varno::load_rules(dir + "/bench.rul", language.rules, ';', messages.get());
  const bool lexicon_loaded =
      rules_loaded && varno::load_lexicon(dir + "/bench.lex", language, ';', messages.get());
  const double load_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - load_start).count();
  std::string load_messages = read_stream(messages.get());
  std::cout << "load: rules " << (rules_loaded ? "ok" : "failed") << ", lexicon "
            << (lexicon_loaded ? "ok" : "failed") << ", " << language.rules.rules.size()
            << " rules, " << language.rules.feasible_count << " feasible pairs, "
            << language.lexicon.sections.size() << " sections, " << language.lexicon.entries.size()
            << " entries, " << load_seconds << " s\n";
  // Only the two "being loaded" lines may appear.
  std::istringstream lines(load_messages);
  std::string line;
  int stray = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.find(" being loaded from ") != std::string::npos) continue;
    if (stray++ < 10) std::cout << "  load message: " << line << "\n";
  }
  if (!rules_loaded || !lexicon_loaded || stray != 0) {
    std::cout << "FAIL: the language does not load cleanly (" << stray << " message lines)\n";
    return 1;
  }

  varno::Recognizer recognizer(language);
  messages.reset(std::tmpfile());
  if (!messages) {
    std::cerr << "no temporary file\n";
    return 2;
  }

  // Expected analyses and the rule checks on aligned forms.
  std::map<std::string, Analyses> expected;
  {
    std::ifstream in(dir + "/expected.tsv");
    int rejected_by_rules = 0;
    while (std::getline(in, line)) {
      const auto f = split_tabs(line);
      if (f.size() != 4) continue;
      std::string decomposition;
      for (char c : f[1]) {
        if (static_cast<unsigned char>(c) != language.rules.null_symbol) decomposition += c;
      }
      expected[f[0]].insert({decomposition, f[3]});
      if (!rules_accept(recognizer, language.rules, f[1], f[2], messages.get())) {
        if (rejected_by_rules++ < 10)
          std::cout << "  rules reject " << f[1] << " : " << f[2] << "\n";
      }
    }
    std::cout << "rules accept the aligned forms of " << expected.size()
              << " words: " << (rejected_by_rules == 0 ? "all" : "NOT ALL") << "\n";
    ok = ok && rejected_by_rules == 0 && !expected.empty();
  }
  {
    std::ifstream in(dir + "/rejected.tsv");
    int total = 0;
    int accepted = 0;
    while (std::getline(in, line)) {
      const auto f = split_tabs(line);
      if (f.size() != 2) continue;
      ++total;
      if (rules_accept(recognizer, language.rules, f[0], f[1], messages.get())) {
        if (accepted++ < 10) std::cout << "  rules accept " << f[0] << " : " << f[1] << "\n";
      }
    }
    std::cout << "rules reject " << total - accepted << " of " << total
              << " forms spelt without their rules\n";
    ok = ok && accepted == 0 && total > 0;
  }

  // Every expected word gets exactly its analyses.
  varno::RecognitionResults results;
  int wrong = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [word, analyses] : expected) {
    recognizer.recognize(word, false, nullptr, messages.get(), results);
    Analyses got;
    for (const auto& r : results) got.insert({r.lexical_form, r.gloss});
    if (got != analyses && wrong++ < 10) {
      std::cout << "  " << word << ": expected";
      for (const auto& [d, g] : analyses) std::cout << " " << d << "=" << g;
      std::cout << "; recognized";
      for (const auto& [d, g] : got) std::cout << " " << d << "=" << g;
      std::cout << "\n";
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "recognized " << expected.size() << " words, " << wrong
            << " with other analyses than expected ("
            << static_cast<long>(static_cast<double>(expected.size()) / seconds) << " words/s)\n";
  ok = ok && wrong == 0;

  // The share of analysed tokens in each text, with the words as the
  // program's reader cuts them; each analysis form is recognized once.
  varno::TextControl control;
  varno::StringClassList classes;
  NoConsole console;
  varno::FilePtr setup(std::tmpfile());
  varno::FilePtr no_answers(std::tmpfile());
  if (!setup || !no_answers) {
    std::cerr << "no temporary file\n";
    return 2;
  }
  varno::FileDialogue dialogue{no_answers.get(), setup.get(), &console};
  if (!varno::load_text_control(dir + "/bench.tin", ';', control, classes, dialogue,
                                {setup.get(), setup.get()})) {
    std::cout << "FAIL: bench.tin could not be read\n";
    return 1;
  }
  const std::string setup_text = read_stream(setup.get());
  if (setup_text.find("SETUP TEXT") != std::string::npos ||
      setup_text.find("Warning") != std::string::npos) {
    std::cout << "FAIL: bench.tin gives notices:" << setup_text << "\n";
    ok = false;
  }
  for (int a = 2; a < argc; ++a) {
    varno::FilePtr in(std::fopen(argv[a], "rb"));
    if (!in) {
      std::cout << "FAIL: cannot open " << argv[a] << "\n";
      ok = false;
      continue;
    }
    varno::WordReader reader(in.get(), control, {setup.get(), setup.get(), false});
    varno::WordRecord record;
    std::unordered_map<std::string, bool> analysed;
    long tokens_analysed = 0;
    while (reader.next_word(record)) {
      if (!record.has_word()) continue;
      auto [it, fresh] = analysed.try_emplace(record.analysis_form, false);
      if (fresh) {
        recognizer.recognize(record.analysis_form, false, nullptr, messages.get(), results);
        it->second = !results.empty();
        if (it->second != (expected.count(record.analysis_form) != 0) && wrong++ < 20) {
          std::cout << "  " << record.analysis_form << ": "
                    << (it->second ? "analysed but not expected" : "expected but not analysed")
                    << "\n";
        }
      }
      if (it->second) ++tokens_analysed;
    }
    long types_analysed = 0;
    for (const auto& [word, yes] : analysed) types_analysed += yes ? 1 : 0;
    const double words = static_cast<double>(reader.words_read());
    std::printf("%s: %ld tokens, %.1f%% analysed; %zu distinct words, %.1f%% analysed\n", argv[a],
                reader.words_read(), 100.0 * static_cast<double>(tokens_analysed) / words,
                analysed.size(),
                100.0 * static_cast<double>(types_analysed) / static_cast<double>(analysed.size()));
  }
  ok = ok && wrong == 0;

  const std::string recognizer_messages = read_stream(messages.get());
  if (!recognizer_messages.empty()) {
    std::cout << "FAIL: the recognizer wrote messages:\n"
              << recognizer_messages.substr(0, 2000) << "\n";
    ok = false;
  }
  std::cout << (ok ? "OK: the language is what its generator meant\n" : "FAIL\n");
  return ok ? 0 : 1;
}
