// Helpers of the word-reader tests: a text as a stream, and a record as one
// line, f[format] w[word] c[code] a[analysis form] n[trailing].
#pragma once

#include <cstdio>
#include <string>

#include "common/file_handle.h"
#include "textin/word_record.h"

namespace varno::testing {

inline FilePtr stream_of(const std::string& bytes) {
  FilePtr f(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  std::rewind(f.get());
  return f;
}

inline std::string dump(const WordRecord& r) {
  std::string s = "f[" + r.format_text + "]";
  if (r.has_word())
    s +=
        " w[" + r.word + "] c[" + std::to_string(r.capitalisation) + "] a[" + r.analysis_form + "]";
  return s + " n[" + r.trailing_text + "]";
}

}  // namespace varno::testing
