/*
 * Tests the command-line scanner alone, then the settings that parse_options fills from it. Both
 * build an argv of writable strings ended by a null pointer. Error messages go to a file
 * descriptor, so the tests hand over the write end of a pipe, close it after the scan and read the
 * text back from the other end.
 */
#include "driver/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace varno {
namespace {

// Runs the scanner over `args` (the program name first) and renders every
// result as "letter" or "letter=argument", "?" for a bad option, and "|N" for
// the end with the index of the first unscanned argument.
struct ScanResult {
  std::string trace;
  std::string messages;
};

ScanResult scan(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay alive and unchanged while the
  // scanner runs.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  OptionScanner scanner(fds[1]);
  ScanResult result;
  const int argc = static_cast<int>(args.size());
  // The bound turns a scanner that never reports the end into a failed comparison, as the trace
  // then lacks its "|N", instead of a test that hangs.
  for (int guard = 0; guard < 100; ++guard) {
    const int option = scanner.next_option(argc, argv.data(), OPTION_STRING);
    if (option == OPTIONS_END) {
      result.trace += "|" + std::to_string(scanner.next_index());
      break;
    }
    // The two long options have codes of their own, shown here as capitals; any other code is the
    // option's character itself, '?' included.
    result.trace += option == OPTION_HELP      ? 'H'
                    : option == OPTION_VERSION ? 'V'
                                               : static_cast<char>(option);
    if (scanner.option_argument()) result.trace += std::string("=") + scanner.option_argument();
    result.trace += ' ';
  }
  // The write end has to be closed first: while it is open, read waits for more instead of
  // returning 0, and the loop below would not end.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    result.messages.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  return result;
}

TEST(OptionScanner, Table) {
  struct Case {
    std::vector<std::string> args;
    std::string trace;
    std::string messages;
  };
  // N shows what was consumed: "--" is passed over (|2), while a lone "-" or a file name stays as
  // the first unscanned argument (|1). "--helpx" is no long option, so it is scanned letter by
  // letter: '-', 'h' and 'e' are refused, then 'l' takes the rest, "px", as its argument.
  const Case cases[] = {
      {{"varno"}, "|1", ""},
      {{"varno", "-tw"}, "t w |2", ""},
      {{"varno", "-cX"}, "c=X |2", ""},
      {{"varno", "-c", "X"}, "c=X |3", ""},
      {{"varno", "-c"}, "? |2", "varno: option requires an argument -- c\n"},
      {{"varno", "-t", "-c"}, "t ? |3", "varno: option requires an argument -- c\n"},
      {{"varno", "-z", "-q"}, "? ? |3", "varno: illegal option -- z\nvarno: illegal option -- q\n"},
      {{"varno", "-zq"}, "? ? |2", "varno: illegal option -- z\nvarno: illegal option -- q\n"},
      {{"varno", "-:"}, "? |2", "varno: illegal option -- :\n"},
      {{"varno", "-c", "-t"}, "c=-t |3", ""},
      {{"varno", "--", "-t"}, "|2", ""},
      {{"varno", "-", "-t"}, "|1", ""},
      {{"varno", "file", "-t"}, "|1", ""},
      {{"varno", "-x", "a.ctl", "-x", "b.ctl"}, "x=a.ctl x=b.ctl |5", ""},
      {{"varno", "-twcX", "-iin"}, "t w c=X i=in |3", ""},
      {{"varno", "-tz", "-w"}, "t ? w |3", "varno: illegal option -- z\n"},
      {{"./bin/varno", "-y"}, "? |2", "./bin/varno: illegal option -- y\n"},
      // The long options only as a whole argument; H and V stand for them.
      {{"varno", "--help", "-t"}, "H t |3", ""},
      {{"varno", "-t", "--version"}, "t V |3", ""},
      {{"varno", "--helpx"},
       "? ? ? l=px |2",
       "varno: illegal option -- -\nvarno: illegal option -- h\nvarno: illegal option -- e\n"},
      {{"varno", "-x", "--help"}, "x=--help |3", ""},
      {{"varno", "-f"}, "f |2", ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const ScanResult r = scan(c.args);
    EXPECT_EQ(r.trace, c.trace);
    EXPECT_EQ(r.messages, c.messages);
  }
}

TEST(ParseOptions, FillsSettingsAndCountsErrors) {
  std::vector<std::string> args = {"varno", "-tw",  "-c", "\xa4", "-x", "a",  "-x",
                                   "b",     "-iin", "-o", "out",  "-l", "log"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  RunSettings settings;
  EXPECT_EQ(parse_options(static_cast<int>(args.size()), argv.data(), settings), 0);
  EXPECT_TRUE(settings.trace);
  EXPECT_TRUE(settings.write_word_field);
  // The byte must arrive as 164, not as the negative number it would be where char is signed.
  EXPECT_EQ(settings.comment_char, 0xa4);
  // With -x given twice, the later name replaces the earlier one.
  EXPECT_EQ(settings.control_file, "b");
  EXPECT_EQ(settings.input_file, "in");
  EXPECT_EQ(settings.output_file, "out");
  EXPECT_EQ(settings.log_file_name, "log");
  EXPECT_FALSE(settings.overwrite_output);
  EXPECT_FALSE(settings.show_help);
  EXPECT_FALSE(settings.show_version);

  // Neither request ends the parse, so --help after --version is still seen and both flags are
  // set.
  std::vector<std::string> more = {"varno", "-f", "--version", "--help"};
  std::vector<char*> more_argv;
  for (std::string& a : more) more_argv.push_back(a.data());
  more_argv.push_back(nullptr);
  RunSettings requests;
  EXPECT_EQ(parse_options(static_cast<int>(more.size()), more_argv.data(), requests), 0);
  EXPECT_TRUE(requests.overwrite_output);
  EXPECT_TRUE(requests.show_help);
  EXPECT_TRUE(requests.show_version);

  RunSettings defaults;
  EXPECT_EQ(defaults.comment_char, ';');
  EXPECT_FALSE(defaults.trace);
  EXPECT_FALSE(defaults.control_file);
}

// -j takes 1 to 16 written in decimal digits; anything else is one error,
// reported on the error descriptor, and leaves the default.
TEST(ParseOptions, ThreadCount) {
  struct Case {
    const char* value;
    int threads;  // 0: refused
  };
  // The limits are tried on both sides (0 and 1, 16 and 17). "08" is decimal 8, not a faulty octal
  // number; a leading blank or trailing letter refuses the whole value, and the last one is too
  // large for a 32-bit int.
  const Case cases[] = {{"1", 1},  {"16", 16}, {"8", 8}, {"08", 8}, {"0", 0},           {"17", 0},
                        {"-2", 0}, {"4x", 0},  {"", 0},  {" 4", 0}, {"999999999999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> args = {"varno", "-j", c.value};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RunSettings settings;
    const int errors = parse_options(static_cast<int>(args.size()), argv.data(), settings, fds[1]);
    // Closed before reading so that an accepted value, which writes no message, gives read an end
    // of file instead of blocking it.
    close(fds[1]);
    char buffer[128] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    // The default is 0 too, so one number serves both as the mark of a refusal and as the value
    // expected after it.
    EXPECT_EQ(settings.threads, c.threads);
    EXPECT_EQ(errors, c.threads == 0 ? 1 : 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0),
              c.threads == 0 ? "varno: bad number of threads\n" : "");
  }
}

}  // namespace
}  // namespace varno
