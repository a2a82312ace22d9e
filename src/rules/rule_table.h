// Reading one RULE section of the rules file: its name, its counts, its
// column headers and its state table.
#pragma once

#include "rules/rules_file.h"

namespace varno {

// Reads the rule that follows the keyword RULE (the reader's last token)
// and appends it to the rule set. Returns false after a reported error; the
// rule then stays in the list holding what was read so far: columns exist
// only for the header tokens read, `final` and `next_states` only for the
// rows read, so that memory follows the file rather than the declared
// counts. On success the caller reads the next token.
bool read_rule(const RulesFile& f);

// Converts a token like the C library's decimal conversion: an optional
// sign, then digits, stopping at the first other byte; no leading digits
// give 0. Values beyond an int saturate at INT_MAX or INT_MIN, so they are
// out of every range the rules file accepts.
int convert_number(std::string_view token);

}  // namespace varno
