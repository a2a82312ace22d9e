// Loading the rules file of a language into its RuleSet.
#pragma once

#include <cstdio>
#include <string>

#include "common/encoding.h"
#include "common/file_system.h"
#include "rules/rule_set.h"

namespace varno {

// Reads the rules file `file_name` into `rules`, reporting numbered messages
// 200-245 and, when `announce`, the line "Rules being loaded from <name>" on
// `err`. True on success, with the feasible pairs computed and the rules
// checked against them; false after a reported error, with `rules` left
// empty (or untouched when the file could not be opened). `comment_char` is a byte value 0-255.
// The file is opened through `files`; a folder or a device is refused like
// a file that cannot be opened. A UTF-8 load passes over a byte-order mark
// and fails on invalid UTF-8 (ERROR 245).
[[nodiscard]] bool load_rules(FileSystem& files, const std::string& file_name, RuleSet& rules,
                              int comment_char, std::FILE* err, bool announce = true,
                              Encoding encoding = Encoding::BYTES);
// The same on the system's own files.
[[nodiscard]] bool load_rules(const std::string& file_name, RuleSet& rules, int comment_char,
                              std::FILE* err, bool announce = true,
                              Encoding encoding = Encoding::BYTES);

}  // namespace varno
