// Writing bytes straight into a stream's buffer. The program is
// single-threaded, so the unlocked stdio calls are safe; short strings, the
// bulk of what the word loop writes, are cheaper byte by byte than through a
// library call each.
#pragma once

#include <cstdio>
#include <string_view>

namespace varno {

inline void put_char(std::FILE* out, char c) { putc_unlocked(c, out); }

inline void put_bytes(std::FILE* out, std::string_view s) {
  if (s.size() > 32) {
    fwrite_unlocked(s.data(), 1, s.size(), out);
    return;
  }
  for (const char c : s) putc_unlocked(c, out);
}

}  // namespace varno
