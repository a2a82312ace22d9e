// The control file: the names of the rules, lexicon and text-input control
// files, string classes, and the analysis and decomposition changes.
#pragma once

#include <cstdio>
#include <string>

#include "changes/string_class.h"
#include "driver/run_settings.h"

namespace varno {

// Reads `file_name` as one marked-field record into the control-file group
// of `settings`, defining its string classes in `classes` (which are emptied
// first). Notices about repeated or empty file fields and bad classes or
// changes go to `out`. Returns 0 when the file was opened, whatever it held;
// -1 when it could not be opened.
int load_control_file(const std::string& file_name, RunSettings& settings,
                      StringClassList& classes, std::FILE* out);

}  // namespace varno
