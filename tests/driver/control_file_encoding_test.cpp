// The control file's \encoding field: which field counts, the byte-order
// mark, and the failures that end start-up before anything is written.
#include <gtest/gtest.h>

#include <string>

#include "common/file_system.h"
#include "common/unicode.h"
#include "driver/control_file.h"
#include "support/capture.h"

namespace varno {
namespace {

using testing::CapturedStream;

struct Loaded {
  int status;
  Encoding encoding;
  std::string rules;  // the \rules name taken, or "-"
  std::string err;
};

Loaded load(const std::string& bytes) {
  MemoryFileSystem files;
  files.add_file("x.ctl", bytes);
  RunSettings settings;
  StringClassList classes;
  CapturedStream out;
  CapturedStream err;
  const int status = load_control_file(files, "x.ctl", settings, classes, out.get(), err.get());
  return {status, settings.encoding, settings.rules_file.value_or("-"), err.contents()};
}

TEST(ControlFileEncoding, TheFirstFieldCountsWhereverItStands) {
  if (!unicode_available()) GTEST_SKIP() << "built without the Unicode library";
  struct Case {
    std::string input;
    Encoding encoding;
    std::string rules;
  };
  const Case cases[] = {
      {"\\rules a.rul\n", Encoding::BYTES, "a.rul"},
      {"\\rules a.rul\n\\encoding UTF-8\n", Encoding::UTF8, "a.rul"},
      {"\\encoding utf8 ; a comment\n\\encoding latin1\n\\rules \xC3\xA4.rul\n", Encoding::UTF8,
       "\xC3\xA4.rul"},
      // The mark is passed over, so the first line is a field.
      {"\xEF\xBB\xBF\\encoding UTF8\n\\rules a.rul\n", Encoding::UTF8, "a.rul"},
      // Another marker that starts alike is another field.
      {"\\encodings latin1\n\\encoding utf-8\n", Encoding::UTF8, "-"},
      // An 8-bit run takes any byte.
      {"\\rules \xE4.rul\n", Encoding::BYTES, "\xE4.rul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Loaded got = load(c.input);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.encoding, c.encoding);
    EXPECT_EQ(got.rules, c.rules);
    EXPECT_EQ(got.err, "");
  }
}

TEST(ControlFileEncoding, FailuresNameTheFileAndTheCause) {
  Loaded got = load("\\rules a.rul\n\\encoding Latin-1 x\n");
  EXPECT_EQ(got.status, CONTROL_UNKNOWN_ENCODING);
  EXPECT_EQ(got.err,
            "\nVARNO: Unknown encoding Latin-1 in control file x.ctl (the one known is UTF-8)\n");
  got = load("\\encoding\n\\encoding UTF-8\n");
  EXPECT_EQ(got.status, CONTROL_UNKNOWN_ENCODING);
  EXPECT_EQ(got.err, "\nVARNO: Unknown encoding  in control file x.ctl (the one known is UTF-8)\n");

  got = load("\\rules a.rul\n\\co \xE4\n\\encoding UTF-8\n");
  if (unicode_available()) {
    EXPECT_EQ(got.status, CONTROL_INVALID_UTF8);
    EXPECT_EQ(got.err, "\nVARNO: Invalid UTF-8 on line 2 of x.ctl\n");
  } else {
    EXPECT_EQ(got.status, CONTROL_NO_UNICODE);
    EXPECT_EQ(got.err,
              "\nVARNO: This program was built without Unicode support, which \\encoding UTF-8 "
              "in control file x.ctl needs: install the package libutf8proc-dev and build it "
              "again\n");
  }
  // Invalid bytes in an 8-bit run are bytes like any other.
  EXPECT_EQ(load("\\rules a.rul\n\\co \xE4\n").status, 0);
}

}  // namespace
}  // namespace varno
