#include "common/file_handle.h"

#include <sys/stat.h>

namespace varno {

FilePtr open_file(const std::string& name, const char* mode) {
  FilePtr file(std::fopen(name.c_str(), mode));
  struct stat status;
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) file.reset();
  return file;
}

namespace {

bool is_grammar_kind(const struct stat& status) {
  return !S_ISDIR(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode);
}

}  // namespace

FilePtr open_for_reading(const std::string& name, const char* mode) {
  // Looked at before opening, so that no device is ever opened (some block
  // or wait when they are), and again after, for the file actually opened.
  struct stat status;
  if (stat(name.c_str(), &status) == 0 && !is_grammar_kind(status)) return nullptr;
  FilePtr file(std::fopen(name.c_str(), mode));
  if (file && (fstat(fileno(file.get()), &status) != 0 || !is_grammar_kind(status))) file.reset();
  return file;
}

}  // namespace varno
