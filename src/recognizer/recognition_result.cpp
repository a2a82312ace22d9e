/*
 * Copies the search's two text buffers into a new element of the caller's list, without looking
 * for an equal one already there.
 */
#include "recognizer/recognition_result.h"

#include "common/symbol.h"
#include "recognizer/recognition_trace.h"

namespace varno {

void add_result(std::string_view lexical, std::string_view gloss, RecognitionResults& results,
                std::string_view null_text, bool trace, std::FILE* log, std::FILE* err) {
  if (trace) trace_result(log, err, lexical, gloss);
  RecognitionResult& added = results.emplace_back();
  added.lexical_form.assign(lexical);
  // Only the stored copy loses its NULLs; the trace above shows them.
  remove_symbol_text(added.lexical_form, null_text);
  added.gloss.assign(gloss);
}

}  // namespace varno
