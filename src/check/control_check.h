// Checks of the two marked-field control files: fields that vanish because
// their marker is misspelt, and fields given twice where only one counts.
#pragma once

#include <cstdio>
#include <string>

#include "check/finding.h"
#include "common/code_table.h"
#include "common/encoding.h"

namespace varno {

// The fields of one control file that count once, and the code table that
// reads the file.
struct ControlFileKind {
  const CodeTable* table;
  // Markers (with their backslash) of which only the first field counts;
  // `needs_value`: only a field with a value uses the one place up.
  struct OnceField {
    const char* marker;
    bool needs_value;
  };
  const OnceField* once;
  std::size_t once_count;
  // The other control file's table, for fields written in the wrong file.
  const CodeTable* other_table;
  const char* other_name;
};

// The control file: \rules, \lexicon and \textin count once each.
const ControlFileKind& control_file_kind();
// The text-input control file: \format, \barchar, \ambig and \dsc.
const ControlFileKind& text_control_kind();

// Reads the marked-field file `in` (named `file_name`, comments led by
// `comment_char`) and reports every field whose marker `kind`'s table does
// not hold but that is one letter (two for markers of more than four
// letters) away from one it holds, and every repeat of a field that counts
// once. Comment fields (\co and markers beginning with "co") are never
// reported, nor is \encoding. A field that belongs to the other control
// file is reported as such. In a UTF-8 run `comment_char` is a character,
// found only whole; in an 8-bit run it is a byte.
Findings check_control_file(std::FILE* in, const std::string& file_name, int comment_char,
                            const ControlFileKind& kind, Encoding encoding);
// The same for an 8-bit run.
inline Findings check_control_file(std::FILE* in, const std::string& file_name, int comment_char,
                                   const ControlFileKind& kind) {
  return check_control_file(in, file_name, comment_char, kind, Encoding::BYTES);
}

// The number of single-letter insertions, deletions, substitutions and
// swaps of neighbours that turn `a` into `b`, or `limit` + 1 when it is more
// than `limit`.
int edit_distance(std::string_view a, std::string_view b, int limit);

}  // namespace varno
