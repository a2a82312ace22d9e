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
  return static_cast<std::size_t>(std::ftell(stream_));
}

std::string_view MemoryStream::bytes() {
  std::fflush(stream_);
  return {data_, size()};
}

void MemoryStream::rewind() { std::fseek(stream_, 0, SEEK_SET); }

}  // namespace varno
