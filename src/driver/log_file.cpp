/*
 * Opens the run's log only where that would not wipe out a file the run reads or writes, and drops
 * it once a write has failed. Opening for writing empties a file, so the name is compared with the
 * read files, the input stream and the output before the open; a refusal gives the same warning as
 * a failed open.
 */
#include "driver/log_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "common/file_handle.h"

namespace varno {
namespace {

// Device and inode together identify a file, so links and different spellings of one path compare
// equal.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool names_same_file(const std::string& name, const struct stat& log) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && same_file(st, log);
}

bool stream_is_file(std::FILE* stream, const struct stat& log) {
  struct stat st;
  return stream && fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode) && same_file(st, log);
}

// Two names of which neither need exist yet resolve to one path.
bool same_resolved_name(const std::string& a, const std::string& b) {
  // weakly_canonical resolves the part of a path that exists and normalises the rest; if either
  // name gives an error, the two count as different.
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && pa == pb;
}

bool destroys_a_file_of_the_run(const std::string& name, const std::vector<std::string>& read_files,
                                std::FILE* input, const OutputFile& output) {
  struct stat log;
  if (stat(name.c_str(), &log) != 0) {
    // A new file can only be the output that is not written yet.
    return !output.target().empty() && same_resolved_name(name, output.target());
  }
  // Devices (the null device, a terminal) lose nothing when shared.
  if (!S_ISREG(log.st_mode)) return false;
  for (const std::string& read : read_files)
    if (names_same_file(read, log)) return true;
  if (stream_is_file(input, log) || stream_is_file(output.stream(), log)) return true;
  return !output.target().empty() &&
         (names_same_file(output.target(), log) || same_resolved_name(name, output.target()));
}

}  // namespace

FilePtr open_log(const std::string& name, const std::vector<std::string>& read_files,
                 std::FILE* input, const OutputFile& output, std::FILE* err) {
  FilePtr log;
  if (!destroys_a_file_of_the_run(name, read_files, input, output)) log = open_file(name, "w");
  if (!log) std::fprintf(err, "VARNO: Warning -- cannot open log file %s\n", name.c_str());
  return log;
}

bool drop_failed_log(FilePtr& log, const std::string& name, std::FILE* err) {
  // The stream's error flag stays set after a failed write, so a late test still sees an early
  // failure; the reset below leaves `log` null, which keeps the warning from coming twice.
  if (!log || !std::ferror(log.get())) return false;
  std::fprintf(err, "\nVARNO: Warning -- cannot write log file %s; the log is incomplete\n",
               name.c_str());
  log.reset();
  return true;
}

}  // namespace varno
