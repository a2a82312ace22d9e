// The file system as the loaders see it: a file's kind and identity, and
// its bytes as a stream.
//
// The loaders of the grammar (rules, lexicon and its included files, the
// control file, the text-input control file) open their files only through
// this interface. The program passes a RealFileSystem; tests, fuzz targets
// and benchmarks pass a MemoryFileSystem, which needs no temporary files and
// no change of the working folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/file_handle.h"

namespace varno {

enum class FileKind { REGULAR, FOLDER, DEVICE, FIFO, OTHER };

// Two names with equal identities name one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileKind kind;
  FileIdentity identity;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The kind and identity of the file `name` names (links followed), or
  // nothing when there is none or it cannot be looked at.
  virtual std::optional<FileStatus> status(const std::string& name) const = 0;
  // `name` opened for reading, or nullptr. A folder never opens.
  virtual FilePtr open(const std::string& name) = 0;
};

// The system's own files.
class RealFileSystem final : public FileSystem {
 public:
  std::optional<FileStatus> status(const std::string& name) const override;
  FilePtr open(const std::string& name) override;
};

// Opens a grammar file: a folder or a device is refused like a file that
// cannot be opened (a device such as /dev/zero would read without end), and
// it is refused by its status, so that no device is ever opened. FIFOs are
// read.
FilePtr open_grammar_file(FileSystem& files, const std::string& name);

// Files held in memory under exact names (no folder structure, no name
// completion). The streams it opens read its bytes in place: it must outlive
// them, and a file must not be changed while a stream on it is open.
class MemoryFileSystem final : public FileSystem {
 public:
  // Adds or replaces a regular file.
  void add_file(const std::string& name, std::string bytes);
  void add_folder(const std::string& name);
  // A character device that reads as zero bytes without end, like /dev/zero.
  void add_device(const std::string& name);
  // Makes `name` a second name of the file `existing` (which must exist), as
  // a link does: one identity, one content.
  void add_name(const std::string& name, const std::string& existing);

  std::optional<FileStatus> status(const std::string& name) const override;
  FilePtr open(const std::string& name) override;

 private:
  struct Node {
    FileKind kind;
    std::uint64_t inode;
    std::string bytes;
  };
  void add(const std::string& name, FileKind kind, std::string bytes);

  std::map<std::string, std::shared_ptr<Node>> names_;
  std::uint64_t next_inode_ = 1;
};

}  // namespace varno
