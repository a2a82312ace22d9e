// What the word loop shows of its progress on standard error: a dot for
// every word analysed, 79 to a line, and for every word that failed an "AF"
// line on a line of its own, after which the dots start a new line.
#pragma once

#include <cstdio>
#include <string_view>

#include "common/stream_write.h"
#include "textin/word_record.h"

namespace varno {

// "AF: %s [%s]\n"; a string ends at its first NUL there, as printf would end it.
inline void write_failure(std::FILE* stream, const WordRecord& record) {
  put_bytes(stream, "AF: ");
  put_bytes(stream, std::string_view(record.word.c_str()));
  put_bytes(stream, " [");
  put_bytes(stream, std::string_view(record.analysis_form.c_str()));
  put_bytes(stream, "]\n");
}

class ProgressMarks {
 public:
  void analysed(std::FILE* err) {
    if (dots_ == DOTS_PER_LINE) {
      put_char(err, '\n');
      dots_ = 0;
    }
    put_char(err, '.');
    ++dots_;
  }
  void failed(std::FILE* err, const WordRecord& record) {
    if (dots_ != 0) put_char(err, '\n');
    write_failure(err, record);
    dots_ = 0;
  }

 private:
  static constexpr int DOTS_PER_LINE = 79;
  int dots_ = 0;  // dots on the current line
};

}  // namespace varno
