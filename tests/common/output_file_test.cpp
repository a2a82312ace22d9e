/*
 * Checks that output goes to a temporary and takes the place of the named file only on commit, so
 * a failed or stopped run leaves the old file intact. The normal order is open, write to the
 * stream, then commit; handle_output_error and check_output_error take over when the stream has
 * failed. Devices, pipes and files in folders that refuse new entries are written directly
 * instead. The tests look at contents, modes and folder listings, since a leftover temporary would
 * show up there.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/file_opener.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::read_file;
using testing::TempDir;

// The names in the folder, hidden ones included.
std::set<std::string> listing(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
  // file type.
  return st.st_mode & 07777;
}

// Sets the umask for the lifetime of the object.
class Umask {
 public:
  // umask returns the former mask as it sets the new one. The mask belongs to the whole process,
  // so it must be put back for later tests.
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  ~Umask() { umask(saved_); }

 private:
  mode_t saved_;
};

// Sets the error indicator of a stream open for writing, as a failed write
// would: reading from it is refused.
void fail_stream(std::FILE* stream) {
  // No byte is added to the output, so the tests can still say exactly what was written before the
  // failure.
  std::fgetc(stream);
  ASSERT_TRUE(std::ferror(stream));
}

// Both temporaries, unnamed (where the file system has them) and named,
// behave alike.
class OutputFileTest : public ::testing::TestWithParam<bool> {};

// The parameter goes to the OutputFile constructor: true asks for the unnamed temporary, false for
// the named one.
INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(OutputFileTest, ANewFileAppearsWholeAtTheEndWithTheUmasksMode) {
  TempDir dir;
  Umask mask(027);
  const std::string path = (dir.path() / "out.db").string();
  OutputFile out(GetParam());
  ASSERT_TRUE(out.open(path, "out.db"));
  std::fputs("record\n", out.stream());
  // The flush moves the record out of the buffer, so the missing file shows that the data went
  // elsewhere, not that it was still waiting.
  std::fflush(out.stream());
  EXPECT_FALSE(std::filesystem::exists(path));
  if (GetParam()) {
    EXPECT_EQ(listing(dir).size(), 0u);  // even SIGKILL leaves nothing
  }
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_file(path), "record\n");
  // A new file starts from 0666, and the umask 027 takes away group write and all access for
  // others, which leaves 0640.
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(listing(dir), std::set<std::string>{"out.db"});
}

TEST_P(OutputFileTest, AnOldFileStaysUntilTheEndAndKeepsItsMode) {
  TempDir dir;
  const std::string path = dir.write("out.db", "old\n");
  // With a common umask of 022 a new file would get 0644, so finding 0604 later shows that the
  // mode was taken from the old file.
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  OutputFile out(GetParam());
  ASSERT_TRUE(out.open(path, "out.db"));
  std::fputs("new\n", out.stream());
  std::fflush(out.stream());
  EXPECT_EQ(read_file(path), "old\n");
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_file(path), "new\n");
  EXPECT_EQ(mode_of(path), 0604u);
  EXPECT_EQ(listing(dir), std::set<std::string>{"out.db"});
}

TEST_P(OutputFileTest, ASymbolicLinkIsReplacedAtItsTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  const std::string target = dir.write("data/real.db", "old\n");
  const std::string link = (dir.path() / "link.db").string();
  // The link's target is relative to the folder holding the link, not to the working directory, so
  // it has to be resolved from there.
  ASSERT_EQ(symlink("data/real.db", link.c_str()), 0);
  OutputFile out(GetParam());
  ASSERT_TRUE(out.open(link, "link.db"));
  std::fputs("new\n", out.stream());
  ASSERT_TRUE(out.commit());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(target), "new\n");
}

TEST_P(OutputFileTest, AbandonedOutputLeavesTheOldFileOrNothing) {
  TempDir dir;
  const std::string old_path = dir.write("old.db", "keep me\n");
  const std::string new_path = (dir.path() / "new.db").string();
  struct Case {
    std::string path;
    const char* message;
  };
  // The ending of the message depends on whether a file was there before: an old one is "not
  // replaced", a new one is "deleted".
  const Case cases[] = {{old_path, " not replaced\n"}, {new_path, " deleted\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OutputFile out(GetParam());
    ASSERT_TRUE(out.open(c.path, c.path));
    std::fputs("cut rec", out.stream());
    std::fflush(out.stream());
    fail_stream(out.stream());
    CapturedStream messages;
    EXPECT_TRUE(handle_output_error(out, "DTBOUT", messages.get()));
    EXPECT_EQ(messages.contents(),
              "\n?DTBOUT-F-Output file error (disk may be full) -- " + c.path + c.message);
  }
  EXPECT_EQ(read_file(old_path), "keep me\n");
  EXPECT_EQ(listing(dir), std::set<std::string>{"old.db"});
}

TEST_P(OutputFileTest, AStopSignalRemovesTheTemporaryAndSaysSo) {
  TempDir dir;
  const std::string path = dir.write("old.db", "keep me\n");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // The child must die of the signal itself, so cleaning up may not turn it into a normal exit.
    // Status 3 would mean that the open failed, 4 that the signal was survived. _Exit runs no
    // destructors, so they cannot do the cleaning up.
    EXPECT_EXIT(
        {
          OutputFile out(GetParam());
          if (!out.open(path, "old.db")) std::_Exit(3);
          std::fputs("cut rec", out.stream());
          std::fflush(out.stream());
          raise(signal_number);
          std::_Exit(4);
        },
        ::testing::KilledBySignal(signal_number),
        "^\nVARNO: Stopped by signal " + std::to_string(signal_number) +
            " -- old.db not written\n$");
    EXPECT_EQ(read_file(path), "keep me\n");
    EXPECT_EQ(listing(dir), std::set<std::string>{"old.db"});
  }
}

TEST(OutputFile, SignalsAreTheirOwnAgainOnceTheOutputIsDone) {
  TempDir dir;
  struct sigaction before;
  sigaction(SIGTERM, nullptr, &before);
  {
    OutputFile out;
    ASSERT_TRUE(out.open((dir.path() / "out.db").string(), "out.db"));
    struct sigaction during;
    sigaction(SIGTERM, nullptr, &during);
    // While an output is open, its own handler is in place; after commit and the end of the object
    // the former one must be back.
    EXPECT_NE(during.sa_handler, before.sa_handler);
    ASSERT_TRUE(out.commit());
  }
  struct sigaction after;
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(OutputFile, DevicesAndPipesAreWrittenDirectlyAndNeverDeleted) {
  TempDir dir;
  {
    OutputFile out;
    // The second argument is the name used in messages, which is why NUL is reported and not
    // /dev/null.
    ASSERT_TRUE(out.open("/dev/null", "NUL"));
    std::fputs("record", out.stream());
    fail_stream(out.stream());
    CapturedStream messages;
    EXPECT_TRUE(handle_output_error(out, "DTBOUT", messages.get()));
    EXPECT_EQ(messages.contents(),
              "\n?DTBOUT-F-Output file error (disk may be full) -- NUL not deleted\n");
  }
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // Opening a FIFO for writing waits for a reader. This descriptor is one, and by staying open it
  // also keeps the bytes available after the writer has closed.
  const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // so that opening never blocks
  ASSERT_GE(reader, 0);
  {
    OutputFile out;
    ASSERT_TRUE(out.open(fifo, "pipe"));
    std::fputs("record", out.stream());
    ASSERT_TRUE(out.commit());
  }
  char got[16] = {};
  // Exactly the six bytes of "record" arrive; the zero-filled array then ends the string.
  EXPECT_EQ(read(reader, got, sizeof got), 6);
  EXPECT_EQ(std::string(got), "record");
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(OutputFile, AFolderIsRefused) {
  TempDir dir;
  OutputFile out;
  EXPECT_FALSE(out.open(dir.path().string(), "folder"));
  // A missing parent folder is refused as well, and is not created.
  EXPECT_FALSE(out.open((dir.path() / "no" / "such.db").string(), "no/such.db"));
  EXPECT_EQ(listing(dir).size(), 0u);
}

TEST(OutputFile, FolderThatRefusesNewFilesIsWrittenInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may create files in any folder";
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "locked");
  const std::string path = dir.write("locked/out.db", "old\n");
  // Without write permission on the folder no temporary can be made there, but the file itself can
  // still be written.
  ASSERT_EQ(chmod((dir.path() / "locked").c_str(), 0555), 0);
  OutputFile out;
  ASSERT_TRUE(out.open(path, "out.db"));
  std::fputs("new\n", out.stream());
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_file(path), "new\n");
  // Now the file is read-only too, so neither way is left and open must fail without touching the
  // contents.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  OutputFile refused;
  EXPECT_FALSE(refused.open(path, "out.db"));
  EXPECT_EQ(read_file(path), "new\n");
  // The folder needs its write permission back before the file in it can be removed.
  chmod((dir.path() / "locked").c_str(), 0755);
}

TEST(CheckOutputErrorDeathTest, EndsTheRunWithStatusOneAndKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.write("out.db", "old\n");
  // check_output_error ends the process, so it runs in a child; the parent then checks that the
  // old file is intact and no temporary remains.
  EXPECT_EXIT(
      {
        OutputFile out;
        if (!out.open(path, "out.db")) std::_Exit(3);
        fail_stream(out.stream());
        check_output_error(out, "DTBOUT", stderr);
      },
      ::testing::ExitedWithCode(1), "Output file error .* out.db not replaced");
  EXPECT_EQ(read_file(path), "old\n");
  EXPECT_EQ(listing(dir), std::set<std::string>{"out.db"});
}

}  // namespace
}  // namespace varno
