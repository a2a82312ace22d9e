// A language loaded from a rules file and a lexicon file written inline,
// through the real loaders.
#pragma once

#include <memory>
#include <string>

#include "common/encoding.h"
#include "lexicon/language.h"

namespace varno::testing {

// The language, or a test failure naming the loader's messages. The record
// stays where it is, so recognizers may keep a reference to it.
std::unique_ptr<Language> load_language_text(const std::string& rules, const std::string& lexicon,
                                             Encoding encoding = Encoding::BYTES);

}  // namespace varno::testing
