// Owning handle for C streams: the stream is closed when the handle goes.
#pragma once

#include <cstdio>
#include <memory>

namespace varno {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace varno
