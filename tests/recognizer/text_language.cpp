#include "recognizer/text_language.h"

#include <gtest/gtest.h>

#include "lexicon/lexicon_loader.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno::testing {

std::unique_ptr<Language> load_language_text(const std::string& rules, const std::string& lexicon) {
  TempDir folder;
  auto language = std::make_unique<Language>();
  CapturedStream err;
  const std::string rules_file = folder.write("test.rul", rules);
  const std::string lexicon_file = folder.write("test.lex", lexicon);
  EXPECT_EQ(load_rules(rules_file, language->rules, ';', err.get(), false), 0) << err.contents();
  EXPECT_EQ(load_lexicon(lexicon_file, *language, ';', err.get(), false), 0) << err.contents();
  return language;
}

}  // namespace varno::testing
