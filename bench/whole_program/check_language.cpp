// Checks the generated benchmark language against what its generator meant:
// the rules and the lexicon load without a single message, the rules accept
// every aligned form of expected.tsv and reject every one of rejected.tsv,
// every word of expected.tsv gets exactly the analyses listed for it, and
// the texts have the share of analysed words they were made with.
//
// usage: check_language DIR [TEXT...]
// DIR holds bench.rul, bench.lex, expected.tsv and rejected.tsv. Each TEXT
// is cut into words the way the generator writes them (letters; a marker's
// name after a backslash, a bar code after a bar and the \id field are not
// words), and every word is recognized. Exit status 0 when every check held.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/file_handle.h"
#include "lexicon/language.h"
#include "lexicon/lexicon_loader.h"
#include "recognizer/recognizer.h"
#include "rules/rules_loader.h"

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
  const char b = rules.boundary_symbol;
  if (recognizer.step_rules(b, b, states, err) != 0) return false;
  for (std::size_t i = 0; i < lexical.size(); ++i) {
    if (recognizer.step_rules(lexical[i], surface[i], states, err) != 0) return false;
  }
  if (recognizer.step_rules(b, b, states, err) != 0) return false;
  return recognizer.check_final_states(states) == 0;
}

// The words of a generated text, lower-cased.
std::vector<std::string> text_words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      const std::size_t start = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
      if (text.compare(start, i - start, "\\id") == 0) {
        while (i < text.size() && text[i] != '\\') ++i;
      }
    } else if (c == '|' && i + 1 < text.size() && text[i + 1] >= 'b' && text[i + 1] <= 'f') {
      i += 2;
    } else if (letter(c)) {
      std::string word;
      while (i < text.size() && letter(text[i])) {
        const char l = text[i++];
        word += (l >= 'A' && l <= 'Z') ? static_cast<char>(l - 'A' + 'a') : l;
      }
      words.push_back(std::move(word));
    } else {
      ++i;
    }
  }
  return words;
}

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
  const int rules_status = varno::load_rules(dir + "/bench.rul", language.rules, ';', messages.get());
  const int lexicon_status =
      rules_status == 0 ? varno::load_lexicon(dir + "/bench.lex", language, ';', messages.get()) : -1;
  const double load_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - load_start).count();
  std::string load_messages = read_stream(messages.get());
  std::cout << "load: rules " << rules_status << ", lexicon " << lexicon_status << ", "
            << language.rules.rules.size() << " rules, " << language.rules.feasible_count
            << " feasible pairs, " << language.lexicon.sections.size() << " sections, "
            << language.lexicon.entries.size() << " entries, " << load_seconds << " s\n";
  // Only the two "being loaded" lines may appear.
  std::istringstream lines(load_messages);
  std::string line;
  int stray = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.find(" being loaded from ") != std::string::npos) continue;
    if (stray++ < 10) std::cout << "  load message: " << line << "\n";
  }
  if (rules_status != 0 || lexicon_status != 0 || stray != 0) {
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
        if (c != language.rules.null_symbol) decomposition += c;
      }
      expected[f[0]].insert({decomposition, f[3]});
      if (!rules_accept(recognizer, language.rules, f[1], f[2], messages.get())) {
        if (rejected_by_rules++ < 10) std::cout << "  rules reject " << f[1] << " : " << f[2] << "\n";
      }
    }
    std::cout << "rules accept the aligned forms of " << expected.size() << " words: "
              << (rejected_by_rules == 0 ? "all" : "NOT ALL") << "\n";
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
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "recognized " << expected.size() << " words, " << wrong << " with other analyses than expected ("
            << static_cast<long>(static_cast<double>(expected.size()) / seconds) << " words/s)\n";
  ok = ok && wrong == 0;

  // The share of analysed tokens in each text; words are recognized once.
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::vector<std::string> words = text_words(buffer.str());
    std::unordered_map<std::string, bool> analysed;
    long tokens_analysed = 0;
    for (const std::string& word : words) {
      auto [it, fresh] = analysed.try_emplace(word, false);
      if (fresh) {
        recognizer.recognize(word, false, nullptr, messages.get(), results);
        it->second = !results.empty();
        if (it->second != (expected.count(word) != 0) && wrong++ < 20) {
          std::cout << "  " << word << ": " << (it->second ? "analysed but not expected" : "expected but not analysed")
                    << "\n";
        }
      }
      if (it->second) ++tokens_analysed;
    }
    long types_analysed = 0;
    for (const auto& [word, yes] : analysed) types_analysed += yes ? 1 : 0;
    std::printf("%s: %zu tokens, %.1f%% analysed; %zu distinct words, %.1f%% analysed\n", argv[a],
                words.size(), 100.0 * static_cast<double>(tokens_analysed) / static_cast<double>(words.size()),
                analysed.size(),
                100.0 * static_cast<double>(types_analysed) / static_cast<double>(analysed.size()));
  }
  ok = ok && wrong == 0;

  const std::string recognizer_messages = read_stream(messages.get());
  if (!recognizer_messages.empty()) {
    std::cout << "FAIL: the recognizer wrote messages:\n" << recognizer_messages.substr(0, 2000) << "\n";
    ok = false;
  }
  std::cout << (ok ? "OK: the language is what its generator meant\n" : "FAIL\n");
  return ok ? 0 : 1;
}
