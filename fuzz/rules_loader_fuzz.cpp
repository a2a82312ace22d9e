// Fuzzes the rules loader with whole rules files, read 8-bit and in UTF-8.
// Besides crashes, it checks
// what the recognizer relies on after a successful load: every table is
// complete and every next state names a state of its rule; after a failure
// the rule set is empty. The rule checks and diagrams must then run to the
// end, and every finding name a line of the file.
#include "check/dot_diagram.h"
#include "check/rule_check.h"
#include "common/utf8.h"
#include "fuzz_support.h"
#include "rules/rules_loader.h"

namespace {

void check_loaded(const varno::RuleSet& rules) {
  VARNO_FUZZ_CHECK(!rules.alphabet.empty() &&
                   rules.alphabet.size() <= (rules.encoding == varno::Encoding::BYTES
                                                 ? varno::MAX_ALPHABET_CHARACTERS
                                                 : varno::MAX_UTF8_ALPHABET_CHARACTERS));
  VARNO_FUZZ_CHECK(rules.boundary_symbol != 0);
  // A UTF-8 load stops at the first invalid line: every symbol is a character.
  if (rules.encoding == varno::Encoding::UTF8) {
    for (const varno::Symbol c : rules.alphabet) VARNO_FUZZ_CHECK(c < varno::INVALID_CHAR);
  }
  VARNO_FUZZ_CHECK(rules.feasible_lexical.size() == rules.feasible_surface.size());
  VARNO_FUZZ_CHECK(static_cast<std::size_t>(rules.feasible_count) == rules.feasible_lexical.size());
  for (const varno::Rule& rule : rules.rules) {
    VARNO_FUZZ_CHECK(rule.state_count >= 1 && rule.column_count >= 1);
    VARNO_FUZZ_CHECK(rule.columns.size() == static_cast<std::size_t>(rule.column_count));
    VARNO_FUZZ_CHECK(rule.final.size() == static_cast<std::size_t>(rule.state_count));
    VARNO_FUZZ_CHECK(rule.next_states.size() == static_cast<std::size_t>(rule.state_count) *
                                                    static_cast<std::size_t>(rule.column_count));
    for (std::int16_t next : rule.next_states)
      VARNO_FUZZ_CHECK(next >= 0 && next <= rule.state_count);
    for (const varno::RuleColumn& column : rule.columns) {
      VARNO_FUZZ_CHECK(column.pairs_lexical.size() == column.pairs_surface.size());
    }
  }
}

void check_load(varno::MemoryFileSystem& files, varno::Encoding encoding) {
  varno::RuleSet rules;
  if (varno::load_rules(files, "lang.rul", rules, ';', varno::fuzz::sink(), true, encoding)) {
    check_loaded(rules);
    for (const varno::Finding& finding : varno::check_rules(rules, "lang.rul")) {
      VARNO_FUZZ_CHECK(finding.line >= 1 && finding.file == "lang.rul");
    }
    for (std::size_t r = 0; r < rules.rules.size(); ++r) {
      VARNO_FUZZ_CHECK(varno::find_rule(rules, std::to_string(r + 1)) == static_cast<int>(r) + 1);
      varno::write_rule_diagram(varno::fuzz::sink(), rules, static_cast<int>(r) + 1);
    }
  } else {
    VARNO_FUZZ_CHECK(rules.alphabet.empty() && rules.rules.empty() && rules.subsets.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varno::MemoryFileSystem files;
  files.add_file("lang.rul", std::string(varno::fuzz::as_text(data, size)));
  for (const varno::Encoding encoding : {varno::Encoding::BYTES, varno::Encoding::UTF8}) {
    check_load(files, encoding);
  }
  return 0;
}
