// The output database file, put in place only when the run ends well.
//
// A regular output file is written to a temporary file in its own folder:
// an unnamed one (O_TMPFILE) where the file system allows, so that even a
// killed run leaves nothing behind, otherwise a hidden named one. `commit`
// links the temporary under a fresh name and renames it over the output, so
// an old database stays whole until the new one is complete, and of two runs
// writing one name the last to finish wins with a whole file. A symbolic
// link is replaced at its target. A new file gets mode 0666 less the umask,
// a replaced one keeps its mode (and, where the system lets us, its owner).
// Where the folder refuses new files the file is written in place, and
// devices, FIFOs and standard output are always written directly.
//
// While a temporary exists, SIGINT, SIGTERM and SIGHUP remove it, write
// "\nVARNO: Stopped by signal %d -- %s not written\n" to standard error and
// end the program as the signal would have.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "common/file_handle.h"

namespace varno {

// What became of the output when a run gives it up.
enum class OutputLeft {
  Deleted,      // nothing of it is left: there was no old file
  NotReplaced,  // the old file is kept as it was
  NotDeleted,   // written directly (a device, a pipe): nothing to remove
};

class OutputFile {
 public:
  // `unnamed_temporary` false skips O_TMPFILE (for tests of the fall-back).
  explicit OutputFile(bool unnamed_temporary = true) : try_unnamed_(unnamed_temporary) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for the system path `path`, shown as `name` in
  // messages. False (errno set, nothing changed on disk) when it cannot be
  // written: a folder, an old file the user may not write, a folder that
  // does not exist.
  [[nodiscard]] bool open(const std::string& path, const std::string& name);
  // Writes to `stream` directly (standard output).
  void adopt(FilePtr stream, const std::string& name);

  std::FILE* stream() const { return stream_.get(); }
  const std::string& name() const { return name_; }
  // The file the output replaces (links resolved); empty for a stream
  // adopted as it is.
  const std::string& target() const { return target_; }
  bool failed() const { return stream_ && std::ferror(stream_.get()) != 0; }

  // Flushes the output and puts it in place. False when that failed; the
  // output must then be given up with `abandon`.
  [[nodiscard]] bool commit();
  // Closes the output without putting it in place: the temporary is
  // removed, a file written in place deleted.
  OutputLeft abandon();

 private:
  enum class Kind { None, UnnamedTemporary, NamedTemporary, InPlace, Direct };

  bool open_temporary();
  bool open_in_place();
  bool link_into_place();
  void release_signals();

  bool try_unnamed_;
  Kind kind_ = Kind::None;
  FilePtr stream_;
  std::string name_;
  std::string target_;     // the file replaced: links resolved
  std::string folder_;     // the target's folder
  std::string temporary_;  // the named temporary, or the name linked at commit
  std::string stop_tail_;  // " -- NAME not written\n", for the signal handler
  bool old_file_ = false;  // a regular file existed at the target
  dev_t written_dev_ = 0;  // the file written in place, so that only it is deleted
  ino_t written_ino_ = 0;
  bool signals_held_ = false;
};

// Removes the named temporary of an output not yet committed, if any; safe
// in a signal handler and on the way out of a failed program.
void remove_unfinished_output();

}  // namespace varno
