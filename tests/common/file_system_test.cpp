#include "common/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/capture.h"

namespace varno {
namespace {

std::string read_all(std::FILE* file) {
  std::string bytes;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  return bytes;
}

// What open_grammar_file makes of each kind of file: a folder and a device
// are refused before they are opened, a file and a second name of it read
// its bytes.
TEST(MemoryFileSystem, PresentsFilesFoldersDevicesAndSecondNames) {
  MemoryFileSystem files;
  files.add_file("a.lex", std::string("LEXICON\0x", 9));
  files.add_file("empty.lex", "");
  files.add_name("link.lex", "a.lex");
  files.add_folder("dir");
  files.add_device("zero");

  EXPECT_EQ(files.status("a.lex")->kind, FileKind::REGULAR);
  EXPECT_EQ(files.status("dir")->kind, FileKind::FOLDER);
  EXPECT_EQ(files.status("zero")->kind, FileKind::DEVICE);
  EXPECT_FALSE(files.status("missing"));
  EXPECT_EQ(files.status("link.lex")->identity, files.status("a.lex")->identity);
  EXPECT_FALSE(files.status("empty.lex")->identity == files.status("a.lex")->identity);

  EXPECT_EQ(read_all(open_grammar_file(files, "link.lex").get()), std::string("LEXICON\0x", 9));
  EXPECT_EQ(read_all(open_grammar_file(files, "empty.lex").get()), "");
  EXPECT_FALSE(open_grammar_file(files, "dir"));
  EXPECT_FALSE(open_grammar_file(files, "zero"));
  EXPECT_FALSE(open_grammar_file(files, "missing"));
  EXPECT_FALSE(files.open("dir"));

  // The device itself reads like /dev/zero: what a loader that did not
  // refuse it would meet.
  FilePtr device = files.open("zero");
  ASSERT_TRUE(device);
  char buffer[100000];
  ASSERT_EQ(std::fread(buffer, 1, sizeof buffer, device.get()), sizeof buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
}

// The system's files: kinds and identities as the system gives them, and a
// FIFO, which is read, unlike a folder or a device.
TEST(RealFileSystem, KindsIdentitiesAndWhatAGrammarMayBe) {
  testing::TempDir dir;
  const std::string file = dir.write("f.rul", "ALPHABET a\n");
  const std::string link = (dir.path() / "l.rul").string();
  std::filesystem::create_symlink(file, link);
  const std::string fifo = (dir.path() / "p.rul").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RealFileSystem files;

  EXPECT_EQ(files.status(file)->kind, FileKind::REGULAR);
  EXPECT_EQ(files.status(link)->identity, files.status(file)->identity);
  EXPECT_EQ(files.status(dir.path().string())->kind, FileKind::FOLDER);
  EXPECT_EQ(files.status("/dev/zero")->kind, FileKind::DEVICE);
  EXPECT_EQ(files.status(fifo)->kind, FileKind::FIFO);
  EXPECT_FALSE(files.status((dir.path() / "missing").string()));

  EXPECT_EQ(read_all(open_grammar_file(files, link).get()), "ALPHABET a\n");
  EXPECT_FALSE(open_grammar_file(files, dir.path().string()));
  EXPECT_FALSE(open_grammar_file(files, "/dev/zero"));
  EXPECT_FALSE(files.open(dir.path().string()));

  std::thread writer([&] {
    FilePtr out(std::fopen(fifo.c_str(), "w"));
    if (out) std::fputs("through a pipe\n", out.get());
  });
  FilePtr in = open_grammar_file(files, fifo);
  const std::string got = in ? read_all(in.get()) : "not opened";
  // A refused FIFO would leave the writer waiting for a reader.
  if (!in) close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  writer.join();
  EXPECT_EQ(got, "through a pipe\n");
}

}  // namespace
}  // namespace varno
