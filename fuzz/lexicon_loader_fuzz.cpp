// Fuzzes the lexicon loader with a main file and one file it may include,
// read 8-bit and in UTF-8.
// The input is the main file, then optionally a line "----" and the text of
// "inc.lex", which the main file reaches as "INCLUDE inc". The files are in
// memory, beside a folder "dir.lex" and a device "zero.lex" (endless zero
// bytes), which must be refused. After a successful load every index the
// recognizer follows must be valid, and the grammar checks must run to the
// end and place every finding.
#include "check/form_check.h"
#include "check/lexicon_check.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "fuzz_support.h"
#include "lexicon/lexicon_loader.h"

namespace {

constexpr std::string_view INCLUDE_SEPARATOR = "\n----\n";

// In UTF-8 the alphabet's last letter is U+00E9, not the byte E9.
varno::Language fixed_language(varno::Encoding encoding) {
  varno::Language language;
  language.rules.encoding = encoding;
  language.rules.alphabet = U"abcdefghijklmnopqrstuvwxyz\xe9";
  language.rules.null_symbol = '0';
  language.rules.any_symbol = '@';
  language.rules.boundary_symbol = '#';
  return language;
}

void check_loaded(const varno::Lexicon& lexicon, varno::Encoding encoding) {
  VARNO_FUZZ_CHECK(lexicon.initial_section >= 0 &&
                   lexicon.initial_section < lexicon.section_count());
  for (const varno::Alternation& alternation : lexicon.alternations) {
    for (std::int32_t s : alternation.member_sections)
      VARNO_FUZZ_CHECK(s >= 0 && s < lexicon.section_count());
  }
  const auto entry_count = static_cast<std::int32_t>(lexicon.entries.size());
  for (const varno::LexiconEntry& entry : lexicon.entries) {
    // A UTF-8 form is valid UTF-8, kept in NFC.
    if (encoding == varno::Encoding::UTF8) {
      VARNO_FUZZ_CHECK(varno::first_invalid(entry.form) == std::string_view::npos);
      varno::NfcBuffer work;
      VARNO_FUZZ_CHECK(varno::to_nfc(entry.form, work) == entry.form);
    }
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

void check_load(varno::MemoryFileSystem& files, varno::Encoding encoding) {
  varno::Language language = fixed_language(encoding);
  if (varno::load_lexicon(files, "main.lex", language, ';', varno::fuzz::sink(), true, encoding)) {
    check_loaded(language.lexicon, encoding);
    for (const varno::Findings& findings :
         {varno::check_lexicon(language, '%'), varno::check_forms(language)}) {
      for (const varno::Finding& finding : findings) {
        VARNO_FUZZ_CHECK(finding.line >= 1 && !finding.file.empty());
      }
    }
  } else {
    VARNO_FUZZ_CHECK(language.lexicon.sections.empty() && language.lexicon.entries.empty() &&
                     language.lexicon.alternations.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = varno::fuzz::as_text(data, size);
  const std::size_t cut = input.find(INCLUDE_SEPARATOR);
  varno::MemoryFileSystem files;
  files.add_file("main.lex", std::string(input.substr(0, cut)));
  if (cut != std::string_view::npos) {
    files.add_file("inc.lex", std::string(input.substr(cut + INCLUDE_SEPARATOR.size())));
  }
  files.add_folder("dir.lex");
  files.add_device("zero.lex");
  for (const varno::Encoding encoding : {varno::Encoding::BYTES, varno::Encoding::UTF8}) {
    check_load(files, encoding);
  }
  return 0;
}
