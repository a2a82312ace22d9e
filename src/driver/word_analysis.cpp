#include "driver/word_analysis.h"

#include "common/utf8.h"

namespace varno {

namespace {

// A string may grow to twice its length in characters.
void change_all(std::vector<std::string>& list, const ChangeList& changes, Encoding encoding,
                ChangeScratch& scratch, std::FILE* notices) {
  if (changes.empty()) return;
  for (std::string& s : list) {
    const std::size_t length = encoding == Encoding::UTF8 ? count_chars(s) : s.size();
    apply_changes(s, changes, scratch, notices, 2 * length);
  }
}

}  // namespace

void take_results(RecognitionResults& results, WordRecord& record) {
  // The recognizer drops a repeated (gloss, lexical form) as it finds it, and
  // the result caches hold what it gave, so there is no repeat left to drop.
  for (RecognitionResult& result : results) {
    record.analyses.push_back(std::move(result.gloss));
    record.decompositions.push_back(std::move(result.lexical_form));
  }
}

void give_back_results(WordRecord& record, RecognitionResults& results) {
  const std::size_t n = record.analyses.size();
  if (results.size() < n) results.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    results[i].gloss.swap(record.analyses[i]);
    results[i].lexical_form.swap(record.decompositions[i]);
  }
}

void apply_result_changes(WordRecord& record, const RunSettings& settings, ChangeScratch& scratch,
                          std::FILE* notices) {
  change_all(record.analyses, settings.analysis_changes, settings.encoding, scratch, notices);
  change_all(record.decompositions, settings.decomposition_changes, settings.encoding, scratch,
             notices);
}

}  // namespace varno
