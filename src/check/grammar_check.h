// varno-check's whole run: the language loaded as the word tools load it,
// then either a diagram or every finding of the checks.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "driver/start_up.h"

namespace varno {

struct CheckRequest {
  std::optional<std::string> dot_rule;  // --dot RULE
  bool dot_lexicon = false;             // --dot-lexicon
};

// Loads the language that `state.settings` describes (messages and notices
// to `err`, as a run writes them). When it does not load: notes of diagnosis
// on `out` ("FILE:LINE: note: TEXT") and status 2. With a diagram asked
// for: the diagram alone on `out` and status 0 (2, with a message on `err`,
// when there is no such rule). Otherwise every finding on `out` ("FILE:LINE:
// warning: TEXT") and status 1 when there was any finding or any loader
// message, 0 when there was none.
int run_grammar_check(ProgramState& state, const CheckRequest& request, std::FILE* out,
                      std::FILE* err);

}  // namespace varno
