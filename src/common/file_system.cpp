/*
 * Gives file access two forms, one over the system's files and one over named nodes in memory, and
 * opens grammar files through either. open_grammar_file asks for the status first, then opens,
 * then examines the stream's descriptor if it has one. In memory, names map to shared nodes, so
 * several names can lead to one file with one identity.
 */
#include "common/file_system.h"

#include <stdio.h>
#include <sys/stat.h>

#include <cstring>

namespace varno {

namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::REGULAR;
  if (S_ISDIR(mode)) return FileKind::FOLDER;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::DEVICE;
  if (S_ISFIFO(mode)) return FileKind::FIFO;
  return FileKind::OTHER;
}

// Pipes and other kinds pass, so a grammar can be read from a FIFO.
bool is_grammar_kind(FileKind kind) { return kind != FileKind::FOLDER && kind != FileKind::DEVICE; }

// An endless stream of zero bytes, for a device in memory.
ssize_t read_zeros(void*, char* buffer, size_t size) {
  std::memset(buffer, 0, size);
  return static_cast<ssize_t>(size);
}

}  // namespace

std::optional<FileStatus> RealFileSystem::status(const std::string& name) const {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  return FileStatus{kind_of(st.st_mode),
                    {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

FilePtr RealFileSystem::open(const std::string& name) { return open_file(name, "r"); }

FilePtr open_grammar_file(FileSystem& files, const std::string& name) {
  const std::optional<FileStatus> before = files.status(name);
  // A name without a status is not refused here; open decides. Refusing a device beforehand
  // matters because merely opening one can have effects.
  if (before && !is_grammar_kind(before->kind)) return nullptr;
  FilePtr file = files.open(name);
  // The name may have been given to a device in between.
  if (file && fileno(file.get()) >= 0) {
    struct stat st;
    // Unlike open_file, a failing fstat refuses the file. Memory streams have no descriptor and
    // skip this check, relying on the status above.
    if (fstat(fileno(file.get()), &st) != 0 || !is_grammar_kind(kind_of(st.st_mode))) file.reset();
  }
  return file;
}

void MemoryFileSystem::add(const std::string& name, FileKind kind, std::string bytes) {
  // Adding an existing name gives it a new node and inode; other names of the old node keep the
  // old one.
  names_[name] = std::make_shared<Node>(Node{kind, next_inode_++, std::move(bytes)});
}

void MemoryFileSystem::add_file(const std::string& name, std::string bytes) {
  add(name, FileKind::REGULAR, std::move(bytes));
}

void MemoryFileSystem::add_folder(const std::string& name) { add(name, FileKind::FOLDER, {}); }

void MemoryFileSystem::add_device(const std::string& name) { add(name, FileKind::DEVICE, {}); }

void MemoryFileSystem::add_name(const std::string& name, const std::string& existing) {
  // Sharing the node gives both names the same inode. at() throws std::out_of_range when
  // `existing` is unknown.
  names_[name] = names_.at(existing);
}

std::optional<FileStatus> MemoryFileSystem::status(const std::string& name) const {
  const auto found = names_.find(name);
  if (found == names_.end()) return std::nullopt;
  return FileStatus{found->second->kind, {0, found->second->inode}};
}

FilePtr MemoryFileSystem::open(const std::string& name) {
  const auto found = names_.find(name);
  if (found == names_.end()) return nullptr;
  Node& node = *found->second;
  switch (node.kind) {
    case FileKind::FOLDER:
      return nullptr;
    case FileKind::DEVICE:
      return FilePtr(fopencookie(nullptr, "r", {read_zeros, nullptr, nullptr, nullptr}));
    default:
      // The stream reads the node's bytes in place without owning them, so the node must outlive
      // it; replacing its last name while the stream is open would free them.
      return FilePtr(fmemopen(node.bytes.data(), node.bytes.size(), "r"));
  }
}

}  // namespace varno
