// The loaders stop at a file's END: rules or entries written after it are
// lost without a word. This check reads on from there.
#pragma once

#include <string>

#include "check/finding.h"
#include "common/file_system.h"
#include "lexicon/language.h"

namespace varno {

// Reports the first token after the END of the rules file `rules_file` and
// after the END of each lexicon file (the main file and those it includes),
// once a file, on the line of that token; comments and blank lines after
// END are fine. The files are read again with the loaders' comment
// character and encoding.
Findings check_text_after_end(FileSystem& files, const Language& language,
                              const std::string& rules_file, int comment_char);

}  // namespace varno
