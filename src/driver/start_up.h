// Start-up: everything that describes the language and the text is loaded,
// in a fixed order, before the first word is read.
#pragma once

#include <cstdio>

#include "changes/string_class.h"
#include "driver/run_settings.h"
#include "lexicon/language.h"

namespace varno {

// The program-wide state of one run. The change lists in `settings` refer to
// classes in `classes`.
struct ProgramState {
  StringClassList classes;
  RunSettings settings;
  Language language;
};

// Completes the control file's name, loads the control file, the rules and
// the lexicon, and opens the log. Notices go to `out`, loader messages and
// failures to `err`. Returns 0 when everything needed was loaded, otherwise
// the exit status (2) after the failure has been written.
int start_up(ProgramState& state, std::FILE* out, std::FILE* err);

}  // namespace varno
