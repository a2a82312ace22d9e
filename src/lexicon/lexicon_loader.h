// Loading the lexicon file into the lexicon part of a Language record.
//
// The file is a sequence of blocks, each led by ALTERNATION, LEXICON or
// INCLUDE; END or the end of the file ends it. An INCLUDE reads one more
// file in its place (one level only); a name whose part after the last '/'
// or '\' has no '.' gets ".lex". Forms are checked against the rule set's
// alphabet and NULL symbol, so the rules must be loaded first.
#pragma once

#include <cstdio>
#include <string>

#include "common/encoding.h"
#include "common/file_system.h"
#include "lexicon/language.h"

namespace varno {

// Loads `file_name` into language.lexicon, reading tokens with
// `comment_char` (a byte value; anything else means no comment character).
// Writes every numbered message and, when `announce`, "Lexicon being
// loaded from ..." to `err`. True when the lexicon was loaded; false
// otherwise, with every file it opened closed and the lexicon empty.
// Every file is opened through `files`; a folder or a device is refused like
// a file that cannot be opened. A UTF-8 load passes over a byte-order mark
// at the start of each file and fails on invalid UTF-8 (ERROR 319).
[[nodiscard]] bool load_lexicon(FileSystem& files, const std::string& file_name, Language& language,
                                int comment_char, std::FILE* err, bool announce = true,
                                Encoding encoding = Encoding::BYTES);
// The same on the system's own files.
[[nodiscard]] bool load_lexicon(const std::string& file_name, Language& language, int comment_char,
                                std::FILE* err, bool announce = true,
                                Encoding encoding = Encoding::BYTES);

}  // namespace varno
