/*
 * Fills the program state in a fixed order: control file, optional text control file, rules,
 * lexicon. The control file goes first because the settings it fills name the other three and give
 * their encoding. The first step that fails ends start-up with a nonzero status, which run_program
 * returns as the exit status.
 */
#include "driver/start_up.h"

#include "common/file_name.h"
#include "common/file_opener.h"
#include "common/no_console.h"
#include "driver/control_file.h"
#include "lexicon/lexicon_loader.h"
#include "rules/rules_loader.h"

namespace varno {

namespace {

constexpr int START_UP_FAILED = 2;

}  // namespace

int start_up(ProgramState& state, FileDialogue& dialogue, std::FILE* out, std::FILE* err,
             const StartUpStyle& style) {
  RunSettings& settings = state.settings;
  // The resolved name is stored back, so the message below shows the file actually tried, even
  // when no name was given.
  settings.control_file = make_file_name(settings.control_file, std::string("varno.ctl"), ".ctl");
  const int control = load_control_file(*settings.control_file, settings, state.classes, out, err);
  // Only -1 gets a message here; other negative values end start-up without one from this
  // function.
  if (control < 0) {
    if (control == -1)
      std::fprintf(err, "Cannot load control file %s\n", settings.control_file->c_str());
    return START_UP_FAILED;
  }

  // Must follow the control file, which may change the encoding, and precede load_text_control,
  // which receives this object.
  state.text_control.encoding = settings.encoding;
  if (settings.text_control_file) {
    if (!load_text_control(*settings.text_control_file, settings.comment_char, state.text_control,
                           state.classes, dialogue, {out, style.listings ? err : nullptr}))
      return START_UP_FAILED;
    if (style.listings) std::fputc('\n', err);
  }

  if (!settings.rules_file) {
    std::fputs("VARNO: Rules file not specified in control file\n", err);
    return START_UP_FAILED;
  }
  if (!load_rules(*settings.rules_file, state.language.rules, settings.comment_char, err,
                  style.announce_loading, settings.encoding)) {
    std::fprintf(err, "VARNO: Cannot load rules file %s\n", settings.rules_file->c_str());
    return START_UP_FAILED;
  }

  if (!settings.lexicon_file) {
    std::fputs("VARNO: Lexicon file not specified in control file\n", err);
    return START_UP_FAILED;
  }
  // Takes the whole language, whose rules are already loaded by now.
  if (!load_lexicon(*settings.lexicon_file, state.language, settings.comment_char, err,
                    style.announce_loading, settings.encoding)) {
    std::fprintf(err, "VARNO: Cannot load lexicon file %s\n", settings.lexicon_file->c_str());
    return START_UP_FAILED;
  }
  return 0;
}

int start_up_quietly(ProgramState& state, std::FILE* err) {
  NoConsole console;
  FileDialogue dialogue{stdin, err, &console};
  // Passing err twice keeps notices off standard output.
  return start_up(state, dialogue, err, err, {.announce_loading = false, .listings = false});
}

}  // namespace varno
