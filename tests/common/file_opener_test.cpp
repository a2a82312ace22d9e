/*
 * Drives ufopen through scripted dialogues and compares the exact text written, the name left in
 * its argument and the file that was opened. A Dialogue joins an input stream, a captured output
 * and a queue of console answers into the FileDialogue that ufopen receives. An empty name is
 * first asked for on the input stream, or on the console when that stream is null; retries and
 * overwrite questions take their answers from the console. Since the output is compared whole, an
 * extra or missing prompt fails a test.
 */
#include "common/file_opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>

#include "support/capture.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::read_file;
using testing::TempDir;

// Answers typed on the console, one per read; none left means the console
// reports the end of its input.
class FakeConsole final : public Console {
 public:
  explicit FakeConsole(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  std::optional<std::string> read_answer() override {
    if (answers_.empty()) return std::nullopt;
    std::string a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // ufopen puts this text in parentheses in its closing message when the console has no answer
  // left.
  const char* failure() const override { return "no console"; }
  // Shows how many answers were not consumed, so a test can tell whether the console was asked at
  // all.
  std::size_t left() const { return answers_.size(); }

 private:
  std::deque<std::string> answers_;
};

// Standard input holding `bytes` (a file, so never a terminal).
FilePtr input_of(const std::string& bytes) {
  FilePtr f(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  // The stream has just been written, so it must be repositioned before it is read; this also puts
  // the first byte of the answer next.
  std::rewind(f.get());
  return f;
}

// Members are built in the order they are declared, so in, out and console exist before dialogue
// takes pointers to them. Keep dialogue last, and keep the whole object alive while ufopen uses
// it.
struct Dialogue {
  explicit Dialogue(std::deque<std::string> answers, const std::string& in_bytes = "")
      : in(input_of(in_bytes)),
        console(std::move(answers)),
        dialogue{in.get(), out.get(), &console} {}
  FilePtr in;
  CapturedStream out;
  FakeConsole console;
  FileDialogue dialogue;
};

TEST(Ufopen, OpensAGivenNameWithoutAsking) {
  TempDir dir;
  std::string name = dir.write("in.txt", "text");
  // ufopen may change the name it is given, so a copy is kept to compare with afterwards.
  const std::string given = name;
  Dialogue d({});
  FilePtr f = ufopen(name, "r", d.dialogue);
  ASSERT_TRUE(f);
  EXPECT_EQ(name, given);
  EXPECT_EQ(d.out.contents(), "");
  EXPECT_EQ(std::fgetc(f.get()), 't');
}

TEST(Ufopen, MissingNameIsReadFromStandardInputAndEchoed) {
  TempDir dir;
  const std::string path = dir.write("in.txt", "text");
  Dialogue d({}, path + "\n");
  std::string name;
  FilePtr f = ufopen(name, "r", d.dialogue);
  ASSERT_TRUE(f);
  EXPECT_EQ(name, path);
  // An answer from standard input is echoed after the prompt and ended with a line feed. Answers
  // from the console are not echoed, as the next test shows.
  EXPECT_EQ(d.out.contents(), "\n\tInput file: " + path + "\n");

  Dialogue out_d({}, (dir.path() / "new.txt").string());  // no final line feed
  std::string out_name;
  ASSERT_TRUE(ufopen(out_name, "w", out_d.dialogue));
  EXPECT_EQ(out_d.out.contents(), "\n\tOutput file: " + out_name + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "new.txt"));

  // An answer file written on another system ends its lines in CR LF.
  Dialogue crlf_d({}, path + "\r\nrest\r\n");
  std::string crlf_name;
  // Only the first line is the answer, and its CR is dropped with the line feed; a CR left in the
  // name would make the open fail and leave a retry in the output.
  ASSERT_TRUE(ufopen(crlf_name, "r", crlf_d.dialogue));
  EXPECT_EQ(crlf_name, path);
  EXPECT_EQ(crlf_d.out.contents(), "\n\tInput file: " + path + "\n");
}

TEST(Ufopen, WithoutStandardInputTheFirstAnswerComesFromTheConsole) {
  TempDir dir;
  const std::string path = (dir.path() / "out.db").string();
  Dialogue d({path}, "not this\n");
  // The stream still holds "not this", so ending up with the path from the console proves that a
  // null stream is bypassed, not read.
  d.dialogue.in = nullptr;
  std::string name;
  ASSERT_TRUE(ufopen(name, "w", d.dialogue));
  EXPECT_EQ(name, path);
  EXPECT_EQ(d.out.contents(), "\n\tOutput file: ");

  // With neither a stream nor a console answer, ufopen returns null after naming the reason, and
  // it does not go on to a retry prompt.
  Dialogue none({}, "not this\n");
  none.dialogue.in = nullptr;
  std::string no_name;
  EXPECT_FALSE(ufopen(no_name, "w", none.dialogue));
  EXPECT_EQ(none.out.contents(),
            "\n\tOutput file: \nUFOPEN-F-No answer could be read (no console)--no output file "
            "opened.\n");
}

TEST(Ufopen, FailedAnswersAreRetriedOnTheConsole) {
  TempDir dir;
  const std::string good = dir.write("in.txt", "text");
  const std::string missing = (dir.path() / "missing.txt").string();
  {
    SCOPED_TRACE("a name that does not exist");
    Dialogue d({good});
    // The name is not empty, so no "Input file" prompt comes first; the output starts with the
    // failed open.
    std::string name = missing;
    ASSERT_TRUE(ufopen(name, "r", d.dialogue));
    EXPECT_EQ(name, good);
    EXPECT_EQ(d.out.contents(), "\nCan't open input file, " + missing + "\n\t\tRetry: ");
  }
  {
    SCOPED_TRACE("an empty line on standard input, then an empty retry");
    // Three answers are used in turn: the empty line from standard input fails, the empty console
    // answer fails again, and the second console answer opens once its two trailing line feeds are
    // gone. Hence one echoed prompt and two retries.
    Dialogue d({"", good + "\n\n"}, "\n");
    std::string name;
    ASSERT_TRUE(ufopen(name, "r", d.dialogue));
    EXPECT_EQ(name, good);
    EXPECT_EQ(d.out.contents(),
              "\n\tInput file: \n\nCan't open input file, \n\t\tRetry: "
              "\nCan't open input file, \n\t\tRetry: ");
  }
  {
    SCOPED_TRACE("a folder is no text");
    Dialogue d({good});
    // On Linux fopen can succeed on a folder in mode "r", with only the later reads failing, so a
    // successful fopen alone would not tell a folder from a text.
    std::string name = dir.path().string();
    ASSERT_TRUE(ufopen(name, "r", d.dialogue));
    EXPECT_EQ(name, good);
    EXPECT_EQ(d.out.contents(),
              "\nCan't open input file, " + dir.path().string() + "\n\t\tRetry: ");
  }
  {
    SCOPED_TRACE("a name with a zero byte never opens a shorter name");
    Dialogue d({good});
    // Passed on as a C string, this name would end at the zero byte and open the existing file.
    // That the retry answer was used up shows the name was refused instead.
    std::string name = good + std::string(1, '\0') + "x";
    ASSERT_TRUE(ufopen(name, "r", d.dialogue));
    EXPECT_EQ(d.console.left(), 0u);
  }
}

TEST(Ufopen, OverwriteNeedsConsent) {
  struct Case {
    std::string answer;
    bool overwritten;
  };
  // Only a first letter y, in either case, gives consent: "Yes" does, "xy" does not although it
  // contains a y, and an empty answer takes the default n shown in the question.
  const Case cases[] = {{"y", true}, {"Yes", true}, {"n", false}, {"", false}, {"xy", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TempDir dir;
    const std::string path = dir.write("out.txt", "old");
    const std::string other = (dir.path() / "other.txt").string();
    // The second answer is reached only after a refusal, when ufopen asks for another name.
    Dialogue d({c.answer, other});
    std::string name = path;
    FilePtr f = ufopen(name, "w", d.dialogue);
    ASSERT_TRUE(f);
    f.reset();
    const std::string question = "\n\"" + path + "\" already exists.  Overwrite it? [n] ";
    if (c.overwritten) {
      EXPECT_EQ(name, path);
      EXPECT_EQ(read_file(path), "");
      EXPECT_EQ(d.out.contents(), question);
    } else {
      EXPECT_EQ(name, other);
      EXPECT_EQ(read_file(path), "old");
      // Declining is handled like a failed open: the old file keeps its bytes and the usual retry
      // prompt follows the question.
      EXPECT_EQ(d.out.contents(), question + "\nCan't open output file, " + path + "\n\t\tRetry: ");
    }
  }
}

TEST(Ufopen, DevicesAndReservedNamesAreNeverAskedAbout) {
  TempDir dir;
  const std::string cwd = std::filesystem::current_path().string();
  // Names such as AUX and NUL are relative, so the working directory has to be the temporary
  // folder for the files made here to be the ones ufopen finds.
  std::filesystem::current_path(dir.path());
  // Only NUL and CON name devices; a regular file called AUX, COM1, COM2 or
  // PRN is asked about like any other.
  for (const char* ordinary : {"AUX", "aux", "COM1", "com1", "COM2", "com2", "PRN", "prn"}) {
    SCOPED_TRACE(ordinary);
    EXPECT_FALSE(is_reserved_device_name(ordinary));
    dir.write(ordinary, "old");
    const std::string other = std::string("other-") + ordinary;
    Dialogue d({"n", other});
    std::string name = ordinary;
    EXPECT_TRUE(ufopen(name, "w", d.dialogue));
    EXPECT_EQ(name, other);
    EXPECT_EQ(read_file(ordinary), "old");
    EXPECT_EQ(d.out.contents(), std::string("\n\"") + ordinary +
                                    "\" already exists.  Overwrite it? [n] \nCan't open output "
                                    "file, " +
                                    ordinary + "\n\t\tRetry: ");
  }
  for (const char* reserved : {"NUL", "nul", "CON", "con"})
    EXPECT_TRUE(is_reserved_device_name(reserved));
  for (const char* device : {"NUL", "nul", "/dev/null"}) {
    SCOPED_TRACE(device);
    // There are no answers to give, so any question about a device would make ufopen return null.
    Dialogue d({});
    std::string name = device;
    FilePtr f = ufopen(name, "w", d.dialogue);
    ASSERT_TRUE(f);
    // The caller's name stays as it was typed, even where the file opened is /dev/null.
    EXPECT_EQ(name, device);
    EXPECT_EQ(d.out.contents(), "");
  }
  // NUL is the null device, not a file of that name.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NUL"));
  Dialogue d({});
  std::string name = "NUL";
  FilePtr f = ufopen(name, "r", d.dialogue);
  ASSERT_TRUE(f);
  EXPECT_EQ(std::fgetc(f.get()), EOF);
  std::filesystem::current_path(cwd);
}

TEST(Ufopen, OverwriteWithoutAskingAnswersOnlyTheQuestion) {
  TempDir dir;
  const std::string path = dir.write("out.db", "old");
  Dialogue d({});
  // With an empty console the open can succeed only if the overwrite question is skipped
  // altogether.
  d.dialogue.overwrite = true;
  std::string name = path;
  FilePtr f = ufopen(name, "w", d.dialogue);
  ASSERT_TRUE(f);
  EXPECT_EQ(d.out.contents(), "");
  // The text being read is still never the output.
  const std::string text = dir.write("in.txt", "text");
  FilePtr in = open_for_reading(text);
  Dialogue same({});
  same.dialogue.overwrite = true;
  std::string same_name = text;
  // The last argument is the stream being read. Its file is refused as output even with overwrite
  // set; the retry then finds no answer, so the result is null and the text is unchanged.
  EXPECT_FALSE(ufopen(same_name, "w", same.dialogue, in.get()));
  EXPECT_EQ(read_file(text), "text");
}

TEST(Ufopen, AppendingAsksNothing) {
  TempDir dir;
  std::string name = dir.write("log.txt", "old");
  Dialogue d({});
  FilePtr f = ufopen(name, "a", d.dialogue);
  ASSERT_TRUE(f);
  std::fputs("new", f.get());
  // Closing the stream writes out its buffer; before that, read_file might not see "new".
  f.reset();
  EXPECT_EQ(read_file(name), "oldnew");
  EXPECT_EQ(d.out.contents(), "");
}

TEST(Ufopen, BadModeWarnsAndReads) {
  TempDir dir;
  std::string name = dir.write("in.txt", "text");
  Dialogue d({});
  // An unknown mode is not an error: after the warning the file is opened as if the mode were "r",
  // so its first byte can be read.
  FilePtr f = ufopen(name, "x", d.dialogue);
  ASSERT_TRUE(f);
  EXPECT_EQ(std::fgetc(f.get()), 't');
  EXPECT_EQ(d.out.contents(), "\nUFOPEN-W-BAD MODE--opening file for reading.\n");
}

TEST(Ufopen, GivesUpWhenNoAnswerCanBeRead) {
  TempDir dir;
  const std::string path = dir.write("out.txt", "old");
  {
    SCOPED_TRACE("no answer to the overwrite question");
    // A missing answer differs from "n": ufopen gives up at once, without a retry prompt, and
    // leaves the old file alone.
    Dialogue d({});
    std::string name = path;
    EXPECT_FALSE(ufopen(name, "w", d.dialogue));
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(d.out.contents(),
              "\n\"" + path +
                  "\" already exists.  Overwrite it? [n] "
                  "\nUFOPEN-F-No answer could be read (no console)--no output file opened.\n");
  }
  {
    SCOPED_TRACE("no answer to a retry, after several");
    // The starting name and both answers fail, which makes three retry prompts; the third finds
    // the queue empty and ends the dialogue.
    Dialogue d({"missing1", "missing2"});
    std::string name = "missing0";
    EXPECT_FALSE(ufopen(name, "r", d.dialogue));
    // The caller's name is still the first one, so names tried in vain are not passed back.
    EXPECT_EQ(name, "missing0");
    EXPECT_EQ(d.out.contents(),
              "\nCan't open input file, missing0\n\t\tRetry: "
              "\nCan't open input file, missing1\n\t\tRetry: "
              "\nCan't open input file, missing2\n\t\tRetry: "
              "\nUFOPEN-F-No answer could be read (no console)--no input file opened.\n");
  }
  {
    SCOPED_TRACE("standard input ends before the first answer");
    // Once standard input has been chosen for the first answer, its end is final; the console is
    // not tried in its place, and its answer stays in the queue.
    Dialogue d({"never read"});
    std::string name;
    EXPECT_FALSE(ufopen(name, "w", d.dialogue));
    EXPECT_EQ(d.out.contents(),
              "\n\tOutput file: "
              "\nUFOPEN-F-No answer could be read (end of standard input)--no output file "
              "opened.\n");
    EXPECT_EQ(d.console.left(), 1u);
  }
}

TEST(Ufopen, TheFileBeingReadIsNeverTheOutput) {
  TempDir dir;
  const std::string input_path = dir.write("text.txt", "the text");
  // A hard link is a second name for the same file with nothing in the path to show it, so
  // comparing spellings could not detect it; the files themselves must be compared.
  std::filesystem::create_hard_link(input_path, dir.path() / "link.txt");
  Dialogue in_d({});
  std::string input_name = input_path;
  FilePtr input = ufopen(input_name, "r", in_d.dialogue);
  ASSERT_TRUE(input);
  const std::string spellings[] = {input_path, (dir.path() / "." / "text.txt").string(),
                                   (dir.path() / "link.txt").string()};
  for (const std::string& spelling : spellings) {
    // Appending is covered too: it asks no overwrite question, yet it would change the text while
    // it is being read.
    for (const char* mode : {"w", "a"}) {
      SCOPED_TRACE(spelling + " " + mode);
      const std::string other = (dir.path() / "out.txt").string();
      Dialogue d({other});
      std::string name = spelling;
      FilePtr f = ufopen(name, mode, d.dialogue, input.get());
      ASSERT_TRUE(f);
      EXPECT_EQ(name, other);
      EXPECT_EQ(d.out.contents(), "\nUFOPEN-W-" + spelling +
                                      " is the file being read--it will not be overwritten.\n"
                                      "\nCan't open output file, " +
                                      spelling + "\n\t\tRetry: ");
      EXPECT_EQ(read_file(input_path), "the text");
      f.reset();
      // The next round answers with the same path again. If the file were still there, mode "w"
      // would ask whether to overwrite it and find no answer left.
      std::filesystem::remove(other);
    }
  }
  // Only a regular file is protected: reading the null device and writing it
  // is fine.
  Dialogue null_in({});
  std::string null_name = "NUL";
  FilePtr null_input = ufopen(null_name, "r", null_in.dialogue);
  ASSERT_TRUE(null_input);
  Dialogue d({});
  std::string out = "NUL";
  EXPECT_TRUE(ufopen(out, "w", d.dialogue, null_input.get()));
  EXPECT_EQ(d.out.contents(), "");
}

TEST(FileOpener, StripNewlines) {
  struct Case {
    std::string text, expected;
  };
  // Only line feeds at the end are removed, however many there are; one inside the text and a
  // space before the end are kept.
  const Case cases[] = {{"a\n\n", "a"}, {"\n", ""}, {"", ""}, {"a\nb", "a\nb"}, {"a \n", "a "}};
  for (const Case& c : cases) {
    std::string t = c.text;
    EXPECT_EQ(strip_newlines(t), c.expected);
  }
}

TEST(FileOpener, DevicePath) {
  EXPECT_EQ(device_path("NUL"), "/dev/null");
  EXPECT_EQ(device_path("con"), "/dev/tty");
  // The names match in all capitals or all small letters only, so the mixed form passes through as
  // an ordinary file name.
  EXPECT_EQ(device_path("Nul"), "Nul");
  // Backslashes become slashes, so paths written with either separator work.
  EXPECT_EQ(device_path("dir\\sub/file.txt"), "dir/sub/file.txt");
}

}  // namespace
}  // namespace varno
