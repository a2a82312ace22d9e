#include "recognizer/recognition_result.h"

#include <algorithm>

#include "recognizer/recognition_trace.h"

namespace varno {

void add_result(std::string_view lexical, std::string_view gloss, RecognitionResults& results,
                char null_symbol, bool trace, std::FILE* log, std::FILE* err) {
  if (trace) trace_result(log, err, lexical, gloss);
  RecognitionResult& added = results.emplace_back();
  added.lexical_form.assign(lexical);
  if (null_symbol != 0) std::erase(added.lexical_form, null_symbol);
  added.gloss.assign(gloss);
}

}  // namespace varno
