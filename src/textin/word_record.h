// One word of the input text with the text around it: what the word reader
// hands the word loop, and what the output writer writes as one record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varno {

struct WordRecord {
  // The word, lower-cased unless capitals are not noted. Empty in the record
  // that carries only text after the last word.
  std::string word;
  // The word after the text changes: what the recognizer analyses. Meaningful
  // only when has_word(); the changes may have emptied it.
  std::string analysis_form;
  // Everything read before the word since the previous record (\f); empty
  // when there was nothing.
  std::string format_text;
  // The punctuation and bar codes glued to the word, then the white space
  // after them (\n); empty when there was nothing.
  std::string trailing_text;
  // 0, CAP_FIRST, CAP_ALL or a mask of internal capitals; 0 without a word.
  std::int16_t capitalisation = 0;
  // Filled by the word loop; kept parallel.
  std::vector<std::string> analyses;
  std::vector<std::string> decompositions;

  bool has_word() const { return !word.empty(); }
  // Empties every field and keeps the strings' storage for the next word.
  void clear() {
    word.clear();
    analysis_form.clear();
    format_text.clear();
    trailing_text.clear();
    capitalisation = 0;
    analyses.clear();
    decompositions.clear();
  }
};

}  // namespace varno
