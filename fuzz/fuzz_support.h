// What the fuzz targets share: a private scratch folder for the files the
// loaders read by name, a sink for their messages, and a check that aborts
// with a reason, so that a broken invariant shows up as a finding like a
// crash does.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace varno::fuzz {

// The scratch folder, made on first use under TMPDIR and removed at a normal
// exit. libFuzzer ends its runs with _Exit, so targets remove their files
// after each input and only an empty folder can stay behind.
inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "varno-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_folder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Writes `bytes` to `name` in the scratch folder and returns its full path.
inline std::string write_file(const std::string& name, std::string_view bytes) {
  const std::string path = (scratch_folder() / name).string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
  if (std::fclose(out) != 0) std::abort();
  return path;
}

inline void remove_file(const std::string& name) { std::remove((scratch_folder() / name).string().c_str()); }

// Makes the scratch folder the working directory while it lives, for file
// names that the input itself gives. libFuzzer reads its corpus by relative
// names between runs, so the old directory comes back at once.
class InScratchFolder {
 public:
  InScratchFolder() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(scratch_folder().c_str()) != 0) std::abort();
  }
  ~InScratchFolder() {
    if (fchdir(previous_) != 0) std::abort();
    close(previous_);
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  int previous_;
};

// Messages are formatted in full and thrown away.
inline std::FILE* sink() {
  static std::FILE* const stream = std::fopen("/dev/null", "w");
  if (!stream) std::abort();
  return stream;
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

#define VARNO_FUZZ_CHECK(condition)                                                   \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

}  // namespace varno::fuzz
