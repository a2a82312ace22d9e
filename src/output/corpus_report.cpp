/*
 * Tallies database records one at a time and prints the totals as aligned text or as tab-separated
 * lines. Each record added updates running counters, a set of distinct words and a map from failed
 * word to its number of failures. Writing only reads that state, so it can be done at any point
 * and repeated.
 */
#include "output/corpus_report.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace varno {

namespace {

// With nothing counted the share is 0.0 instead of a division by zero; 1 of 8 gives 12.5.
double percent(long long part, long long whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

void CorpusReport::add(const DatabaseRecord& record) {
  ++records_;
  // A record without a word counts as a record only, so the words are exactly the analysed and the
  // failed ones together.
  if (!record.has_word()) return;
  ++words_;
  if (record.word) {
    distinct_.insert(*record.word);
  } else {
    ++words_without_field_;
  }
  if (!record.analysed()) {
    ++failed_;
    ++failures_[std::string(record.shown_word())];
    return;
  }
  ++analysed_;
  analyses_ += static_cast<long long>(record.analyses.size());
  if (record.analyses.size() > 1) ++ambiguous_;
}

void CorpusReport::write(std::FILE* out, int top, bool tsv) const {
  // Failed words stay out of the divisor: two words with 1 and 2 analyses give 1.50, however many
  // others failed.
  const double per_word =
      analysed_ == 0 ? 0.0 : static_cast<double>(analyses_) / static_cast<double>(analysed_);
  const auto count = [&](const char* name, long long n) {
    std::fprintf(out, tsv ? "%s\t%lld\n" : "%-27s %9lld\n", name, n);
  };
  const auto share = [&](const char* name, long long n) {
    std::fprintf(out, tsv ? "%s\t%lld\t%.1f\n" : "%-27s %9lld %6.1f%%\n", name, n,
                 percent(n, words_));
  };
  count(tsv ? "records" : "records:", records_);
  count(tsv ? "words" : "words:", words_);
  share(tsv ? "analysed" : "analysed:", analysed_);
  share(tsv ? "failed" : "failed:", failed_);
  share(tsv ? "ambiguous" : "ambiguous:", ambiguous_);
  std::fprintf(out, tsv ? "%s\t%.2f\n" : "%-27s %9.2f\n",
               tsv ? "analyses_per_word" : "analyses per analysed word:", per_word);
  if (words_ > 0 && words_without_field_ == 0) {
    count(tsv ? "distinct_words" : "distinct words:", static_cast<long long>(distinct_.size()));
  }

  std::vector<std::pair<std::string, long long>> ranked(failures_.begin(), failures_.end());
  // A negative `top` becomes 0 before the cast, which would otherwise make it huge, and the cap
  // keeps the sort's middle iterator inside the vector.
  const std::size_t shown = std::min(ranked.size(), static_cast<std::size_t>(std::max(top, 0)));
  // Only the part to be printed is put in order. The tie-break on the word keeps the output
  // independent of the hash map's order.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown),
                    ranked.end(), [](const auto& a, const auto& b) {
                      return a.second != b.second ? a.second > b.second : a.first < b.first;
                    });
  if (shown > 0 && !tsv) std::fprintf(out, "most frequent failures:\n");
  for (std::size_t i = 0; i < shown; ++i) {
    if (tsv) {
      std::fprintf(out, "failure\t%s\t%lld\n", ranked[i].first.c_str(), ranked[i].second);
    } else {
      std::fprintf(out, "%9lld  %s\n", ranked[i].second, ranked[i].first.c_str());
    }
  }
}

}  // namespace varno
