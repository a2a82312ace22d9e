/*
 * Formats the search's trace lines, passing each text as a length and a pointer, since a string
 * view need not end in a zero byte.
 */
#include "recognizer/recognition_trace.h"

namespace varno {

namespace {

// The precision of %.*s is read as an int, so a size_t must not be passed there.
int length_of(std::string_view s) { return static_cast<int>(s.size()); }

}  // namespace

void trace_event(std::FILE* out, TraceEvent kind, std::string_view section,
                 std::string_view second) {
  if (kind == TraceEvent::Entering) {
    std::fprintf(out, "        ENTERING LEXICON %.*s\n", length_of(section), section.data());
  } else {
    std::fprintf(out, "        BACKING UP FROM LEXICON %.*s TO LEXICON %.*s\n", length_of(section),
                 section.data(), length_of(second), second.data());
  }
}

void trace_event_both(std::FILE* log, std::FILE* err, TraceEvent kind, std::string_view section,
                      std::string_view second) {
  if (log) trace_event(log, kind, section, second);
  // Unlike the log, err must not be null here.
  trace_event(err, kind, section, second);
}

void trace_result(std::FILE* log, std::FILE* err, std::string_view lexical,
                  std::string_view gloss) {
  // Either stream may be null and is then passed over.
  for (std::FILE* out : {log, err}) {
    if (!out) continue;
    std::fprintf(out, "\n    RESULT = %.*s   %.*s\n\n", length_of(lexical), lexical.data(),
                 length_of(gloss), gloss.data());
  }
}

}  // namespace varno
