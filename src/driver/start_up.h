// Start-up: everything that describes the language and the text is loaded,
// in a fixed order, before the first word is read.
#pragma once

#include <cstdio>

#include "changes/string_class.h"
#include "driver/run_settings.h"
#include "lexicon/language.h"
#include "textin/text_control.h"

namespace varno {

struct FileDialogue;

// The program-wide state of one run. The change lists in `settings` refer to
// classes in `classes`.
struct ProgramState {
  StringClassList classes;
  RunSettings settings;
  Language language;
  TextControl text_control;
};

// What start-up writes besides its messages, notices and failures. A run of
// varno writes all of it; the word tools none, so that their standard output
// carries only results and their standard error only what went wrong.
struct StartUpStyle {
  bool announce_loading = true;  // "Rules being loaded from ..." and the lexicon's line
  // The word-formation characters and case pairs of the text-input control
  // file, and the newline after it.
  bool listings = true;
};

// Completes the control file's name, loads the control file, the text-input
// control file (which may ask through `dialogue` for another name), the
// rules and the lexicon (the word loop opens the log). Notices go to `out`, listings,
// loader messages and failures to `err`. Returns 0 when everything needed
// was loaded, otherwise the exit status (2) after the failure was written.
int start_up(ProgramState& state, FileDialogue& dialogue, std::FILE* out, std::FILE* err,
             const StartUpStyle& style = {});

// Start-up for a program that must not talk to its user: nothing but
// messages, notices (to `err` as well) and failures is written, and a
// text-input control file that cannot be opened ends start-up (status 2)
// instead of asking for another name.
int start_up_quietly(ProgramState& state, std::FILE* err);

}  // namespace varno
