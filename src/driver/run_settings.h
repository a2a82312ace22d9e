// The settings of one run: filled by the command line, then by the control
// file, and only read after start-up.
#pragma once

#include <optional>
#include <string>

#include "changes/change.h"
#include "common/encoding.h"
#include "common/file_handle.h"

namespace varno {

// The most threads a run analyses with.
inline constexpr int MAX_THREADS = 16;

struct RunSettings {
  // From the command line.
  int comment_char = ';';          // a byte value 0-255; in a UTF-8 run, a character
  std::string comment_text = ";";  // the -c argument, whose first character a UTF-8 run takes
  std::optional<std::string> control_file;
  std::optional<std::string> input_file;
  std::optional<std::string> output_file;
  std::optional<std::string> log_file_name;
  bool trace = false;
  bool write_word_field = false;
  bool overwrite_output = false;  // -f: no question before an output file is replaced
  int threads = 0;                // -j: 1 to MAX_THREADS, or 0 for one a CPU
  bool show_help = false;         // --help
  bool show_version = false;      // --version

  // From start-up and the control file.
  Encoding encoding = Encoding::BYTES;  // the control file's \encoding
  FilePtr log_stream;
  std::optional<std::string> text_control_file;
  std::optional<std::string> rules_file;
  std::optional<std::string> lexicon_file;
  ChangeList analysis_changes;       // applied to every analysis, in file order
  ChangeList decomposition_changes;  // applied to every decomposition
};

}  // namespace varno
