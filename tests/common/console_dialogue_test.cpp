// The opener's real dialogues: on a pseudo-terminal that is the program's
// controlling terminal, and with no terminal at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/capture.h"

namespace varno {
namespace {

using testing::read_file;
using testing::TempDir;

// Runs the probe in `cwd` with `args`; standard input comes from
// `stdin_file` when given.
[[noreturn]] void exec_probe(const std::string& cwd, const std::vector<std::string>& args,
                             const std::string& stdin_file) {
  // The directory changes first, so a relative `stdin_file` or file argument resolves against
  // `cwd`. The codes 100 to 102 tell a failed setup apart from the 0 and 2 the tests expect of the
  // probe, and `_exit` keeps the forked child from running the test process's exit handlers or
  // flushing its copied stdio buffers.
  if (chdir(cwd.c_str()) != 0) _exit(100);
  // With an empty name, descriptor 0 stays as the caller left it; under `PtyRun` that is the
  // terminal.
  if (!stdin_file.empty()) {
    const int fd = open(stdin_file.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(101);
    close(fd);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ufopen_probe"));
  // The pointers refer into `args`, which must stay alive and unchanged until `execv` replaces the
  // process image.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(VARNO_UFOPEN_PROBE, argv.data());
  _exit(102);
}

// The probe on a fresh pseudo-terminal without echo or output processing, so
// that what it writes arrives byte for byte.
class PtyRun {
 public:
  PtyRun(const std::string& cwd, const std::vector<std::string>& args,
         const std::string& stdin_file = "") {
    // In the child, the terminal becomes the controlling one and descriptors 0, 1 and 2; the
    // parent keeps only `master_`. The child branch never returns, because `exec_probe` is
    // noreturn.
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      // The modes are set before the exec, so they already hold when the probe writes its first
      // byte. With OPOST on, "\n" would arrive as "\r\n"; with ECHO on, the answers sent would be
      // mixed into the output. ICANON is left alone, so input is still delivered by line.
      termios t;
      tcgetattr(STDERR_FILENO, &t);
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(STDERR_FILENO, TCSANOW, &t);
      exec_probe(cwd, args, stdin_file);
    }
  }
  ~PtyRun() {
    // A child that `finish` has already waited for must not be signalled, since its pid may have
    // been reused. Otherwise the kill comes before the wait, so the destructor does not hang on a
    // probe still waiting for an answer.
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until the output so far ends with `text`; false after 10 seconds.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The text must be the very end of the output, which is how a prompt looks while the probe
    // waits for its answer.
    while (!output_.ends_with(text)) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
    }
    return true;
  }
  void send(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads the rest and returns the exit status (-1 when it did not end).
  int finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Reading goes on while waiting, because a probe that fills the terminal's buffer would block
    // and never exit. On the -1 return `reaped_` stays false, which leaves the kill to the
    // destructor.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      read_some(50);
    }
    reaped_ = true;
    // Output written just before the exit may still be buffered; a zero timeout takes what is
    // there without waiting.
    while (read_some(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  // False when nothing more can be read (timeout, or the terminal closed).
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    // An expired positive timeout returns true, so that callers try again until their own
    // deadline; an expired zero timeout returns false, which ends the drain in `finish`.
    if (poll(&p, 1, timeout_ms) <= 0) return timeout_ms > 0 && !(p.revents & POLLHUP);
    char buf[512];
    const ssize_t got = read(master_, buf, sizeof buf);
    if (got <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// There is no newline after the prompt, so `wait_for` can match it as the end of the output.
std::string question(const std::string& name) {
  return "\n\"" + name + "\" already exists.  Overwrite it? [n] ";
}

TEST(ConsoleDialogue, OverwriteAcceptedOnTheTerminal) {
  TempDir dir;
  dir.write("out.txt", "old");
  PtyRun run(dir.path(), {"w", "out.txt"});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_for(question("out.txt"))) << run.output();
  run.send("y\n");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.output(), question("out.txt") + "\nopened out.txt\n");
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "written");
}

TEST(ConsoleDialogue, OverwriteRefusedThenAnotherName) {
  TempDir dir;
  dir.write("out.txt", "old");
  PtyRun run(dir.path(), {"w", "out.txt"});
  ASSERT_TRUE(run.wait_for(question("out.txt"))) << run.output();
  run.send("no\n");
  ASSERT_TRUE(run.wait_for("\nCan't open output file, out.txt\n\t\tRetry: ")) << run.output();
  // new.txt does not exist yet, so it is opened without a question.
  run.send("new.txt\n");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(run.output().ends_with("\nopened new.txt\n")) << run.output();
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "old");
  EXPECT_EQ(read_file(dir.path() / "new.txt"), "written");
}

// The first answer comes from the redirected standard input, the consent
// from the terminal.
TEST(ConsoleDialogue, LaterAnswersComeFromTheTerminalWhenInputIsRedirected) {
  TempDir dir;
  dir.write("out.txt", "old");
  // The second line, "n", would refuse the overwrite if consent were read from here; the "Y" sent
  // on the terminal must win, and "written" in out.txt shows that it did.
  const std::string answers = dir.write("answers", "out.txt\nn\n");
  PtyRun run(dir.path(), {"w"}, answers);
  ASSERT_TRUE(run.wait_for("\n\tOutput file: out.txt\n" + question("out.txt"))) << run.output();
  run.send("Y\n");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "written");
}

TEST(ConsoleDialogue, EndOfInputOnTheTerminalGivesUp) {
  TempDir dir;
  dir.write("out.txt", "old");
  PtyRun run(dir.path(), {"w", "out.txt"});
  ASSERT_TRUE(run.wait_for(question("out.txt"))) << run.output();
  // In canonical mode this character on an empty line makes the read return zero bytes.
  run.send("\x04");  // end of input typed at the question
  EXPECT_EQ(run.finish(), 2);
  EXPECT_EQ(run.output(), question("out.txt") +
                              "\nUFOPEN-F-No answer could be read (end of input on the "
                              "console)--no output file opened.\n");
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "old");
}

// The probe in a session of its own, with no terminal: standard error is
// collected through a pipe.
struct Detached {
  std::string err;
  int status;
};

Detached run_detached(const std::string& cwd, const std::vector<std::string>& args,
                      const std::string& stdin_file) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {"", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so opening /dev/tty fails in the probe.
    setsid();
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    exec_probe(cwd, args, stdin_file);
  }
  // The parent's copy of the write end has to go, or the read loop would never see end of file.
  close(pipe_fds[1]);
  Detached d{"", -1};
  char buf[512];
  ssize_t got;
  // The pipe is emptied before `waitpid`; the other way round, a child blocked on a full pipe
  // would never exit.
  while ((got = read(pipe_fds[0], buf, sizeof buf)) > 0)
    d.err.append(buf, static_cast<std::size_t>(got));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  d.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return d;
}

TEST(ConsoleDialogue, WithoutATerminal) {
  TempDir dir;
  dir.write("in.txt", "text");
  dir.write("out.txt", "old");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string stdin_text;
    std::string err;
    int status;
  };
  // In the third case "y" is waiting on standard input, yet the overwrite is still not granted. In
  // the last, "./in.txt" and "in.txt" differ as strings but name one file, and the warning repeats
  // the spelling given for the output.
  const Case cases[] = {
      {"name from standard input, echoed",
       {"r"},
       "in.txt\n",
       "\n\tInput file: in.txt\n\nopened in.txt\n",
       0},
      {"missing file, no console to retry on",
       {"r", "missing.txt"},
       "",
       "\nCan't open input file, missing.txt\n\t\tRetry: "
       "\nUFOPEN-F-No answer could be read (no console)--no input file opened.\n",
       2},
      {"existing output, no console to consent on",
       {"w"},
       "out.txt\ny\n",
       "\n\tOutput file: out.txt\n" + question("out.txt") +
           "\nUFOPEN-F-No answer could be read (no console)--no output file opened.\n",
       2},
      {"standard input ends at the first prompt",
       {"w"},
       "",
       "\n\tOutput file: "
       "\nUFOPEN-F-No answer could be read (end of standard input)--no output file opened.\n",
       2},
      {"output named as the input",
       {"w", "./in.txt", "in.txt"},
       "",
       "\nUFOPEN-W-./in.txt is the file being read--it will not be overwritten.\n"
       "\nCan't open output file, ./in.txt\n\t\tRetry: "
       "\nUFOPEN-F-No answer could be read (no console)--no output file opened.\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Even an empty text becomes a real file, so the probe meets end of file at once instead of
    // inheriting the test's own standard input.
    const std::string in = dir.write("stdin", c.stdin_text);
    const Detached d = run_detached(dir.path(), c.args, in);
    EXPECT_EQ(d.err, c.err);
    EXPECT_EQ(d.status, c.status);
    // No case may change either file, whether it ends in success or in refusal.
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "old");
    EXPECT_EQ(read_file(dir.path() / "in.txt"), "text");
  }
}

}  // namespace
}  // namespace varno
