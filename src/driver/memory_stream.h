// A stream that writes into memory, so that code which writes to a FILE*
// (the recognizer's messages, the record writer, the change notices) can
// write into a buffer that is put out later. The stream takes no lock: one
// thread at a time may use it, handed over under the caller's lock.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace varno {

class MemoryStream {
 public:
  MemoryStream();
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::FILE* get() const { return stream_; }
  // The number of bytes written since the last rewind.
  std::size_t size() const;
  // The bytes written since the last rewind; valid until the next write.
  std::string_view bytes();
  // True when a write found no memory.
  bool failed() const;
  // Starts again from an empty stream, keeping the room.
  void rewind();

 private:
  std::FILE* stream_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace varno
