/*
 * Backs the test helpers with operating-system resources that each object acquires in its
 * constructor and releases in its destructor; a failed acquisition throws.
 */
#include "support/capture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varno::testing {

CapturedStream::CapturedStream() {
  stream_ = open_memstream(&buffer_, &size_);
  if (!stream_) throw std::runtime_error("open_memstream failed");
}

CapturedStream::~CapturedStream() {
  // Closing flushes into buffer_ and may move it, so free comes second.
  std::fclose(stream_);
  free(buffer_);
}

std::string CapturedStream::contents() {
  // buffer_ and size_ are current only after a flush.
  std::fflush(stream_);
  return std::string(buffer_, size_);
}

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so pattern then holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "varno-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varno::testing
