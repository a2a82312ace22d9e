/*
 * Checks which names open_log refuses and how drop_failed_log gives up a log that can't be
 * written. The first test opens the input and output before it offers a log name, since the log is
 * compared with both and with the grammar files. Both tests read the warnings from a
 * CapturedStream.
 */
#include "driver/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/capture.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::read_file;
using testing::TempDir;

// A run's files: a text, a grammar file, an output not yet created and one
// that exists; the log may be none of them, by whatever name it is given.
TEST(OpenLog, NeverAFileOfTheRun) {
  TempDir dir;
  const std::string folder = dir.path().string();
  const std::string text = dir.write("in.txt", "text\n");
  const std::string lexicon = dir.write("lang.lex", "lexicon\n");
  const std::string old_db = dir.write("old.db", "old\n");
  // The link's target is relative to its own folder, so link.lex reaches lang.lex under a name
  // that comparing text would not match.
  ASSERT_EQ(symlink("lang.lex", (dir.path() / "link.lex").c_str()), 0);
  FilePtr input = open_for_reading(text);

  struct Case {
    std::string log;
    std::string output;
    bool refused;
  };
  const Case cases[] = {
      {text, folder + "/new.db", true},
      {folder + "/./in.txt", folder + "/new.db", true},
      {lexicon, folder + "/new.db", true},
      {folder + "/link.lex", folder + "/new.db", true},
      {folder + "/new.db", folder + "/new.db", true},
      {folder + "/../" + dir.path().filename().string() + "/new.db", folder + "/new.db", true},
      {old_db, old_db, true},
      {folder + "/run.log", folder + "/new.db", false},
      {"/dev/null", "/dev/null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log + " with output " + c.output);
    OutputFile output;
    ASSERT_TRUE(output.open(c.output, c.output));
    CapturedStream err;
    FilePtr log = open_log(c.log, {lexicon}, input.get(), output, err.get());
    EXPECT_EQ(log == nullptr, c.refused);
    EXPECT_EQ(err.contents(),
              c.refused ? "VARNO: Warning -- cannot open log file " + c.log + "\n" : "");
    log.reset();
    // Abandoning leaves no new.db behind and old.db as it was, which the checks after the loop
    // depend on.
    output.abandon();
  }
  // Opening a file with mode "w" empties it, so unchanged contents show that a refusal comes
  // before any truncation.
  EXPECT_EQ(read_file(text), "text\n");
  EXPECT_EQ(read_file(lexicon), "lexicon\n");
  EXPECT_EQ(read_file(old_db), "old\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/new.db"));
}

TEST(DropFailedLog, WarnsOnceAndClosesTheLog) {
  FilePtr log(std::fopen("/dev/full", "w"));
  ASSERT_TRUE(log);
  CapturedStream err;
  EXPECT_FALSE(drop_failed_log(log, "/dev/full", err.get()));
  // The line only reaches the stream's buffer; /dev/full fails the write at the flush, which sets
  // the stream's error state.
  std::fputs("AF: x [x]\n", log.get());
  std::fflush(log.get());
  EXPECT_TRUE(drop_failed_log(log, "/dev/full", err.get()));
  EXPECT_FALSE(log);
  EXPECT_FALSE(drop_failed_log(log, "/dev/full", err.get()));
  EXPECT_EQ(err.contents(),
            "\nVARNO: Warning -- cannot write log file /dev/full; the log is incomplete\n");
}

}  // namespace
}  // namespace varno
