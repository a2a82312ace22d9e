// Lexicon paths of a language, for the round-trip checks of the word tools:
// each line is a path's lexical form (its entries' forms joined, NULL
// symbols taken out), a tab and its glosses joined.
//
//   sample_paths [-c char] [-x ctlfile] [-n COUNT] [-s SEED] [-a]
//
// Without -a, COUNT distinct paths are drawn at random (a fixed SEED gives
// the same paths): from INITIAL, an entry of the section at random, then a
// member of its continuation class at random, until an entry that may end
// a word. With -a every path is listed, in lexicon order, up to COUNT.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/start_up.h"
#include "lexicon/gloss_paths.h"

namespace {

// Paths through more sections than this are given up (drawn) or not
// followed (listed).
constexpr std::size_t MAX_SECTIONS = 40;

struct Walker {
  const varno::Lexicon& lexicon;
  varno::GlossPaths paths;
  std::string null_text;  // the NULL symbol's text, empty when there is none
  std::size_t limit;
  std::size_t found = 0;
  std::string form;
  std::string gloss;

  void append(const varno::LexiconEntry& entry) {
    const std::size_t from = form.size();
    form += entry.form;
    varno::remove_symbol_text(form, null_text, from);
    gloss += entry.gloss;
  }

  void print() {
    std::fwrite(form.data(), 1, form.size(), stdout);
    std::fputc('\t', stdout);
    std::fwrite(gloss.data(), 1, gloss.size(), stdout);
    std::fputc('\n', stdout);
    ++found;
  }

  void list_all(std::int32_t section, std::size_t depth) {
    if (depth > MAX_SECTIONS) return;
    for (const std::int32_t e : paths.entries_of(section)) {
      if (found == limit) return;
      const varno::LexiconEntry& entry = lexicon.entries[static_cast<std::size_t>(e)];
      const std::size_t form_length = form.size();
      const std::size_t gloss_length = gloss.size();
      append(entry);
      if (entry.continuation >= 0 && entry.continuation < lexicon.alternation_count()) {
        for (const std::int32_t member :
             lexicon.alternations[static_cast<std::size_t>(entry.continuation)].member_sections)
          list_all(member, depth + 1);
      } else {
        print();
      }
      form.resize(form_length);
      gloss.resize(gloss_length);
    }
  }

  bool draw(std::mt19937_64& random) {
    form.clear();
    gloss.clear();
    std::int32_t section = lexicon.initial_section;
    for (std::size_t depth = 0; depth < MAX_SECTIONS; ++depth) {
      const std::vector<std::int32_t>& entries = paths.entries_of(section);
      if (entries.empty()) return false;
      const varno::LexiconEntry& entry = lexicon.entries[static_cast<std::size_t>(
          entries[std::uniform_int_distribution<std::size_t>(0, entries.size() - 1)(random)])];
      append(entry);
      if (entry.continuation < 0 || entry.continuation >= lexicon.alternation_count()) return true;
      const std::vector<std::int32_t>& members =
          lexicon.alternations[static_cast<std::size_t>(entry.continuation)].member_sections;
      if (members.empty()) return false;
      section = members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)];
    }
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  varno::ProgramState state;
  std::size_t count = 10000;
  unsigned long seed = 1;
  bool all = false;
  varno::OptionScanner scanner;
  for (int letter; (letter = scanner.next_option(argc, argv, "c:x:n:s:a")) != varno::OPTIONS_END;) {
    const char* argument = scanner.option_argument();
    switch (letter) {
      case 'c':
        state.settings.comment_char = static_cast<unsigned char>(argument[0]);
        break;
      case 'x':
        state.settings.control_file = argument;
        break;
      case 'n':
        count = std::strtoul(argument, nullptr, 10);
        break;
      case 's':
        seed = std::strtoul(argument, nullptr, 10);
        break;
      case 'a':
        all = true;
        break;
      default:
        std::fputs("Usage: sample_paths [-c char] [-x ctlfile] [-n COUNT] [-s SEED] [-a]\n",
                   stderr);
        return 2;
    }
  }
  if (const int status = varno::start_up_quietly(state, stderr)) return status;
  const varno::Lexicon& lexicon = state.language.lexicon;
  if (lexicon.initial_section < 0) return 2;
  const varno::RuleSet& rules = state.language.rules;
  Walker walker{lexicon,
                varno::GlossPaths(lexicon),
                rules.null_symbol != 0 ? rules.text_of(rules.null_symbol) : std::string(),
                count,
                0,
                {},
                {}};
  if (all) {
    walker.list_all(lexicon.initial_section, 0);
    return 0;
  }
  std::mt19937_64 random(seed);
  std::set<std::pair<std::string, std::string>> seen;
  // Give up when draws stop finding new paths: a small lexicon has fewer.
  for (std::size_t attempts = 0; walker.found < count && attempts < 50 * count; ++attempts) {
    if (walker.draw(random) && seen.emplace(walker.form, walker.gloss).second) walker.print();
  }
  return 0;
}
