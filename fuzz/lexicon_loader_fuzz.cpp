// Fuzzes the lexicon loader with a main file and one file it may include.
// The input is the main file, then optionally a line "----" and the text of
// "inc.lex", which the main file reaches as "INCLUDE inc". Inputs whose main
// file names /dev or /proc are skipped: a device can block or never end.
// After a successful load every index the recognizer follows must be valid.
#include "fuzz_support.h"
#include "lexicon/lexicon_loader.h"

namespace {

constexpr std::string_view INCLUDE_SEPARATOR = "\n----\n";

varno::Language fixed_language() {
  varno::Language language;
  language.rules.alphabet = "abcdefghijklmnopqrstuvwxyz\xe9";
  language.rules.null_symbol = '0';
  language.rules.any_symbol = '@';
  language.rules.boundary_symbol = '#';
  return language;
}

void check_loaded(const varno::Lexicon& lexicon) {
  VARNO_FUZZ_CHECK(lexicon.initial_section >= 0 && lexicon.initial_section < lexicon.section_count());
  for (const varno::Alternation& alternation : lexicon.alternations) {
    for (std::int32_t s : alternation.member_sections) VARNO_FUZZ_CHECK(s >= 0 && s < lexicon.section_count());
  }
  const auto entry_count = static_cast<std::int32_t>(lexicon.entries.size());
  for (const varno::LexiconEntry& entry : lexicon.entries) {
    VARNO_FUZZ_CHECK(entry.next_same_form == varno::NO_ENTRY ||
                     (entry.next_same_form >= 0 && entry.next_same_form < entry_count));
    VARNO_FUZZ_CHECK(entry.continuation == varno::NO_ALTERNATION ||
                     (entry.continuation >= 0 && entry.continuation < lexicon.alternation_count()));
  }
  for (const varno::LexiconSection& section : lexicon.sections) {
    const varno::LetterTree& tree = section.tree;
    for (std::int32_t node = 0; node < tree.node_count(); ++node) {
      const std::int32_t item = tree.item(node);
      VARNO_FUZZ_CHECK(item == varno::NO_ITEM || (item >= 0 && item < entry_count));
      for (std::size_t k = 0; k < tree.letters(node).size(); ++k) {
        const std::int32_t child = tree.child_at(node, static_cast<int>(k));
        VARNO_FUZZ_CHECK(child > 0 && child < tree.node_count());
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const varno::Language language_template = fixed_language();
  const std::string_view input = varno::fuzz::as_text(data, size);
  const std::size_t cut = input.find(INCLUDE_SEPARATOR);
  const std::string_view main_text = input.substr(0, cut);
  if (main_text.find("/dev") != std::string_view::npos || main_text.find("/proc") != std::string_view::npos) {
    return -1;
  }
  const std::string main_file = varno::fuzz::write_file("main.lex", main_text);
  if (cut != std::string_view::npos) {
    varno::fuzz::write_file("inc.lex", input.substr(cut + INCLUDE_SEPARATOR.size()));
  }
  varno::Language language = language_template;
  int status;
  {
    const varno::fuzz::InScratchFolder in_scratch;
    status = varno::load_lexicon(main_file, language, ';', varno::fuzz::sink());
  }
  varno::fuzz::remove_file("main.lex");
  varno::fuzz::remove_file("inc.lex");
  VARNO_FUZZ_CHECK(status == 0 || status == -1);
  if (status == 0) {
    check_loaded(language.lexicon);
  } else {
    VARNO_FUZZ_CHECK(language.lexicon.sections.empty() && language.lexicon.entries.empty() &&
                     language.lexicon.alternations.empty());
  }
  return 0;
}
