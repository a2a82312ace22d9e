// Counting what a grammar made of a corpus: how many records, words,
// analysed, failed and ambiguous words an output database holds, and which
// failed words come back most often.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "output/database_reader.h"

namespace varno {

class CorpusReport {
 public:
  void add(const DatabaseRecord& record);

  // Writes the counts, with percentages of the words, the analyses per
  // analysed word, the distinct words when every word record carried a \w
  // field, and the `top` most frequent failed words (most frequent first,
  // ties in byte order). `tsv`: one tab-separated line per figure.
  void write(std::FILE* out, int top, bool tsv) const;

  long long records() const { return records_; }
  long long words() const { return words_; }
  long long failed() const { return failed_; }

 private:
  long long records_ = 0;
  long long words_ = 0;
  long long analysed_ = 0;
  long long failed_ = 0;
  long long ambiguous_ = 0;
  long long analyses_ = 0;
  long long words_without_field_ = 0;
  std::unordered_set<std::string> distinct_;
  std::unordered_map<std::string, long long> failures_;
};

}  // namespace varno
