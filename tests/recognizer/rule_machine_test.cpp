// The rule machine alone: rules, a lexical and a surface string, and what
// the rules say of them; and tables that follow the rules file.
#include "recognizer/rule_machine.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_system.h"
#include "recognizer/peak_memory.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno {
namespace {

using Verdict = RuleMachine::Verdict;

RuleSet load(const std::string& name, const std::string& text) {
  MemoryFileSystem files;
  files.add_file(name, text);
  RuleSet rules;
  testing::CapturedStream err;
  EXPECT_TRUE(load_rules(files, name, rules, ';', err.get())) << err.contents();
  return rules;
}

// "a needs b": an a must be followed by a b some time; "no b" has no
// column for b:b; no column names the boundary, so it is never stepped.
const char NEEDS_B[] = R"(ALPHABET a b
NULL 0
ANY @
BOUNDARY #
RULE |a needs b| 2 2
 a b
 a b
 1: 2 1
 2. 2 1
RULE |no b| 1 1
 a
 a
 1: 1
END
)";

TEST(RuleMachine, TellsWhatTheRulesSayOfAPairOfStrings) {
  const std::string example = std::string(VARNO_TEST_DIR) + "/../examples/tiru.rul";
  RuleSet tiru;
  testing::CapturedStream err;
  ASSERT_TRUE(load_rules(example, tiru, ';', err.get()));
  const RuleSet needs_b = load("needs_b.rul", NEEDS_B);
  struct Case {
    const RuleSet* rules;
    const char* lexical;
    const char* surface;
    Verdict expected;
  };
  const Case cases[] = {
      {&tiru, "pok+ur", "pog0ur", {Verdict::ACCEPTED, 0, 6}},
      {&tiru, "mata+ur", "mat00ur", {Verdict::ACCEPTED, 0, 7}},
      // k before +:0 and a vowel must be g: rule 2 blocks at the vowel.
      {&tiru, "pok+ur", "pok0ur", {Verdict::REJECTED, 2, 4}},
      // k:g with no suffix vowel: rule 2 blocks at the closing boundary.
      {&tiru, "pok+", "pog0", {Verdict::REJECTED, 2, 4}},
      // a:0 before a consonant: rule 3 blocks at the consonant.
      {&tiru, "mata+s", "mat00s", {Verdict::REJECTED, 3, 5}},
      {&tiru, "", "", {Verdict::ACCEPTED, 0, 0}},
      {&needs_b, "", "", {Verdict::ACCEPTED, 0, 0}},
      {&needs_b, "aa", "aa", {Verdict::NOT_FINAL, 1, 2}},
      // b:b is feasible, but rule 2 has no column for it.
      {&needs_b, "ab", "ab", {Verdict::NO_COLUMN_FOR_PAIR, 2, 1}},
      // a:b is no feasible pair: outside every column of rule 1.
      {&needs_b, "a", "b", {Verdict::NO_COLUMN_FOR_PAIR, 1, 0}},
      {&needs_b, "a", "", {Verdict::UNEQUAL_LENGTHS, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lexical) + ":" + c.surface);
    const RuleMachine machine(*c.rules);
    EXPECT_EQ(machine.run(decode_symbols(c.lexical, Encoding::BYTES),
                          decode_symbols(c.surface, Encoding::BYTES)),
              c.expected);
  }
}

TEST(RuleMachine, NumbersItsSymbolsAndPairsAtLoad) {
  const RuleMachine machine(load("needs_b.rul", NEEDS_B));
  ASSERT_EQ(machine.symbol_count(), 4);  // a, b, then NULL and BOUNDARY
  EXPECT_EQ(machine.symbol_of('a'), 0);
  EXPECT_EQ(machine.symbol_of('0'), 2);
  EXPECT_EQ(machine.symbol_of('#'), 3);
  EXPECT_EQ(machine.symbol_of('@'), -1);
  EXPECT_EQ(machine.symbol_of('c'), -1);
  EXPECT_EQ(machine.symbol_value(1), U'b');
  EXPECT_EQ(machine.pair_of_symbols(1, 1), 1);  // b:b, the second pair named
  EXPECT_EQ(machine.pair_of('a', 'b'), -1);
  EXPECT_EQ(machine.boundary_pair(), -1);
}

// 8 rules of 32,767 states with one column each, next to a rule of 3,721
// columns, one for each pair of 61 letters: tables sized states times every
// feasible pair would take 2 GB.
std::string wide_and_tall_rules() {
  std::string letters;
  for (int b = 0; b < 61; ++b) letters.push_back(static_cast<char>(0x41 + b));
  std::string text = "ALPHABET " + letters + "\nNULL 0\nANY @\nBOUNDARY #\n";
  std::string lexical;
  std::string surface;
  std::string row;
  for (const char l : letters) {
    for (const char s : letters) {
      lexical += ' ';
      lexical += l;
      surface += ' ';
      surface += s;
      row += " 1";
    }
  }
  text += "RULE |pairs| 1 3721\n" + lexical + "\n" + surface + "\n1:" + row + "\n";
  for (int r = 0; r < 8; ++r) {
    text += "RULE |tall " + std::to_string(r) + "| 32767 1\n@\n@\n";
    for (int state = 1; state <= 32767; ++state) {
      text += std::to_string(state) + ": " + std::to_string(state % 32767 + 1) + "\n";
    }
  }
  return text + "END\n";
}

TEST(RuleTables, FollowTheFileNotEveryPairOfIt) {
  testing::restart_peak_memory();
  MemoryFileSystem files;
  files.add_file("wide.rul", wide_and_tall_rules());
  RuleSet rules;
  testing::CapturedStream err;
  ASSERT_TRUE(load_rules(files, "wide.rul", rules, ';', err.get()));
  ASSERT_EQ(rules.feasible_count, 3721);
  const RuleMachine machine(rules);
  std::vector<std::int16_t> states = machine.start_states();
  EXPECT_EQ(machine.step_rules('A', 'B', states, err.get()), 0);
  EXPECT_EQ(machine.step_rules('C', 'C', states, err.get()), 0);
  EXPECT_EQ(states, std::vector<std::int16_t>({1, 3, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(machine.check_final_states(states), 0);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(testing::peak_memory_kb(), 256 * 1024);  // kilobytes
#endif
}

}  // namespace
}  // namespace varno
