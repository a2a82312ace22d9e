/*
 * Feeds inline grammar text to the real loaders through an in-memory file system, rules before
 * lexicon, since forms are checked against the alphabet.
 */
#include "recognizer/text_language.h"

#include <gtest/gtest.h>

#include "lexicon/lexicon_loader.h"
#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno::testing {

std::unique_ptr<Language> load_language_text(const std::string& rules, const std::string& lexicon,
                                             Encoding encoding) {
  MemoryFileSystem files;
  files.add_file("test.rul", rules);
  files.add_file("test.lex", lexicon);
  auto language = std::make_unique<Language>();
  CapturedStream err;
  // ASSERT needs a void function, so these are EXPECT: a failed load still returns a non-null
  // language.
  EXPECT_TRUE(load_rules(files, "test.rul", language->rules, ';', err.get(), false, encoding))
      << err.contents();
  EXPECT_TRUE(load_lexicon(files, "test.lex", *language, ';', err.get(), false, encoding))
      << err.contents();
  return language;
}

}  // namespace varno::testing
