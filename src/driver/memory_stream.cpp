#include "driver/memory_stream.h"

#include <stdio_ext.h>

#include <cstdlib>

#include "common/messages.h"

namespace varno {

MemoryStream::MemoryStream() : stream_(open_memstream(&data_, &size_)) {
  // open_memstream fails only for want of memory.
  if (stream_ == nullptr) die_out_of_memory();
  __fsetlocking(stream_, FSETLOCKING_BYCALLER);
}

MemoryStream::~MemoryStream() {
  std::fclose(stream_);
  std::free(data_);
}

std::size_t MemoryStream::size() const {
#if defined(__GLIBC__)
  // glibc's memory stream holds all it was given in its buffer, from the
  // start: the bytes pending are the position, read without a seek.
  return __fpending(stream_);
#else
  return static_cast<std::size_t>(std::ftell(stream_));
#endif
}

std::string_view MemoryStream::bytes() {
  std::fflush(stream_);
  return {data_, size()};
}

bool MemoryStream::failed() const { return std::ferror(stream_) != 0; }

void MemoryStream::rewind() { std::fseek(stream_, 0, SEEK_SET); }

}  // namespace varno
