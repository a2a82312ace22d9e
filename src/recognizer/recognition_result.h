// One analysis of a word, and the list the recognizer hands to its caller.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

struct RecognitionResult {
  std::string lexical_form;  // the lexical characters matched, NULL symbols removed
  std::string gloss;         // the entries' glosses in path order, as written, no separator

  bool operator==(const RecognitionResult&) const = default;
};

// In the order found; the recognizer keeps only the first of equal results.
using RecognitionResults = std::vector<RecognitionResult>;

// Records one analysis from the search's buffers: writes the RESULT trace
// line when `trace` is on (log first, then `err`), then appends a copy of
// both buffers with every `null_text` (the NULL symbol's text) taken out of
// the lexical form (nothing is taken out when it is empty, i.e. the NULL
// symbol is not declared).
void add_result(std::string_view lexical, std::string_view gloss, RecognitionResults& results,
                std::string_view null_text, bool trace, std::FILE* log, std::FILE* err);

}  // namespace varno
