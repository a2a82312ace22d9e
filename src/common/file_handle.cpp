/*
 * Opens C streams, turning a directory into a null handle.
 */
#include "common/file_handle.h"

#include <sys/stat.h>

namespace varno {

FilePtr open_file(const std::string& name, const char* mode) {
  FilePtr file(std::fopen(name.c_str(), mode));
  struct stat status;
  // Testing the open stream rather than the name examines the very file opened; if fstat fails,
  // the stream is kept.
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) file.reset();
  return file;
}

FilePtr open_for_reading(const std::string& name) { return open_file(name, "r"); }

}  // namespace varno
