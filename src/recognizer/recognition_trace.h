// The recognizer's trace: how the search moves through the lexicon sections
// and every analysis it records. Callers test the trace switch themselves;
// these functions always write.
#pragma once

#include <cstdio>
#include <string_view>

namespace varno {

enum class TraceEvent { Entering, BackingUp };

// One line of an entering or backing-up event to one stream, indented by
// eight spaces. `second` is the section backed up to; Entering ignores it.
void trace_event(std::FILE* out, TraceEvent kind, std::string_view section,
                 std::string_view second = {});

// The same line to the log first (when there is one), then to `err`.
void trace_event_both(std::FILE* log, std::FILE* err, TraceEvent kind, std::string_view section,
                      std::string_view second = {});

// The line of a recorded analysis, with the lexical characters as matched
// (NULL symbols included), to the log first and then to `err`.
void trace_result(std::FILE* log, std::FILE* err, std::string_view lexical, std::string_view gloss);

}  // namespace varno
