// Notes of diagnosis after a language failed to load: where the likely
// cause of a loader's message lies when it is not where the message
// points.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/finding.h"
#include "common/file_system.h"

namespace varno {

// The last numbered error of a loader's messages as a run prints them:
// "ERROR nnn [on line N] [of FILE]:\n    TEXT".
struct LoaderError {
  int number = 0;
  int line = 0;      // 0 when the message gives none
  std::string file;  // empty when it gives none
  std::string text;
};

std::optional<LoaderError> last_loader_error(std::string_view messages);

// The files of the language, as far as start-up got to name them.
struct LanguageFiles {
  std::string control_file;
  std::optional<std::string> text_control_file;
  std::optional<std::string> rules_file;
  std::optional<std::string> lexicon_file;
  int comment_char = ';';
  bool utf8 = false;  // a UTF-8 run, which passes over byte-order marks
};

// The notes for a failed load whose messages were `messages`, reading the
// files through `fs`:
// - a file of the language that starts with a byte-order mark (unless the
//   messages say so already, or the run is a UTF-8 run);
// - for an error in a rule, its rows that hold another number of entries
//   than it has columns, headers of another length, or a column count that
//   its headers and rows all disagree with;
// - for a continuation that is not an alternation, where an alternation of
//   that name is declared after its use.
Findings diagnose_load_failure(FileSystem& fs, std::string_view messages,
                               const LanguageFiles& files);

}  // namespace varno
