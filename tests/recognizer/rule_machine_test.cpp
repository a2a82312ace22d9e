// The rule tables the recognizer runs, apart from any lexicon.
#include <gtest/gtest.h>

#include <string>

#include "common/file_system.h"
#include "recognizer/peak_memory.h"
#include "recognizer/recognizer.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno {
namespace {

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
  Language language;
  testing::CapturedStream err;
  ASSERT_TRUE(load_rules(files, "wide.rul", language.rules, ';', err.get()));
  ASSERT_EQ(language.rules.feasible_count, 3721);
  Recognizer recognizer(language);
  std::vector<std::int16_t> states = recognizer.start_states();
  EXPECT_EQ(recognizer.step_rules('A', 'B', states, err.get()), 0);
  EXPECT_EQ(recognizer.step_rules('C', 'C', states, err.get()), 0);
  EXPECT_EQ(states, std::vector<std::int16_t>({1, 3, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(recognizer.check_final_states(states), 0);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(testing::peak_memory_kb(), 256 * 1024);  // kilobytes
#endif
}

}  // namespace
}  // namespace varno
