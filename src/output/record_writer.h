// The output database: one backslash-marker record per word.
//
// A record is "\a" with the analyses, "\d" with the decompositions (when
// there are any), "\w" with the word (on request), "\f" with the text before
// the word, "\c" with the capitalisation code and "\n" with the text after
// the word, each on its own line, and an empty line after the last field.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"
#include "textin/word_record.h"

namespace varno {

// Writes the record of one word to `out`.
// `ambiguity_marker` is the marker's bytes: one in an 8-bit run, the
// character's UTF-8 form in a UTF-8 run.
void write_record(const WordRecord& record, std::FILE* out, bool write_word_field,
                  std::string_view ambiguity_marker);

// Writes the record of one word to `output`, then ends the program with
// status 1 (after giving the output up) if its stream has failed.
// `messages` receives the output-error message.
void dtbout(const WordRecord& record, OutputFile& output, bool write_word_field,
            std::string_view ambiguity_marker, std::FILE* messages);

// Writes `text` with backspace, tab, line feed, form feed, carriage return
// and backslash escaped. After an escaped line feed the text goes on on a new
// output line that begins with a tab, unless only line feeds follow.
void write_escaped(std::FILE* out, std::string_view text);

// Writes `field` (such as "\\a ") and the strings in result notation: one
// string alone; none as marker, 0, marker, word, marker; n of two or more as
// marker, n, marker, then each string followed by the marker. Ends the line.
void write_result_field(std::FILE* out, std::string_view field,
                        const std::vector<std::string>& strings, std::string_view word,
                        std::string_view marker);

}  // namespace varno
