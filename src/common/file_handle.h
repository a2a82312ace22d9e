// Owning handle for C streams: the stream is closed when the handle goes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace varno {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens `name` in the C stream mode `mode`. A directory opens for reading on
// this system and then reads as nothing, so it is refused like a file that
// cannot be opened.
FilePtr open_file(const std::string& name, const char* mode);

FilePtr open_for_reading(const std::string& name);

}  // namespace varno
