#include "common/file_handle.h"

#include <sys/stat.h>

namespace varno {

FilePtr open_for_reading(const std::string& name) {
  FilePtr file(std::fopen(name.c_str(), "r"));
  struct stat status;
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) file.reset();
  return file;
}

}  // namespace varno
