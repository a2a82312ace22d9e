// What the fuzz targets share: a sink for the loaders' messages and a check
// that aborts with a reason, so that a broken invariant shows up as a finding
// like a crash does. The files the loaders read are in a MemoryFileSystem.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace varno::fuzz {

// Messages are formatted in full and thrown away.
inline std::FILE* sink() {
  static std::FILE* const stream = std::fopen("/dev/null", "w");
  if (!stream) std::abort();
  return stream;
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

#define VARNO_FUZZ_CHECK(condition)                                                      \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace varno::fuzz
