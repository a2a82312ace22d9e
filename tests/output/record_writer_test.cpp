/*
 * Pins down, byte for byte, the text that write_escaped and write_result_field put on a stream.
 * Each case writes to a fresh CapturedStream, so its output is compared whole.
 */
#include "output/record_writer.h"

#include <gtest/gtest.h>

#include "support/capture.h"

namespace varno {
namespace {

TEST(WriteEscaped, Cases) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Each newline becomes its own \n escape, but a real line break and tab follow a run of them
  // once, and only if more text comes after: a\n\n\nb breaks once, a closing \n\n not at all.
  const Case cases[] = {
      {"", ""},
      {"plain, words.", "plain, words."},
      {"\\p\n", "\\\\p\\n"},
      {"a\nb", "a\\n\n\tb"},
      {"a\n\n\nb", "a\\n\\n\\n\n\tb"},
      {"\n\n", "\\n\\n"},
      {"\b\t\f\r\\", "\\b\\t\\f\\r\\\\"},
      {"x\n\t", "x\\n\n\t\\t"},
      {"\n\\", "\\n\n\t\\\\"},
      {"\x01\x7f\xe9\x0b", "\x01\x7f\xe9\x0b"},  // only the listed bytes are escaped
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::CapturedStream out;
    write_escaped(out.get(), c.text);
    EXPECT_EQ(out.contents(), c.expected);
  }
}

TEST(WriteResultField, Notation) {
  struct Case {
    std::vector<std::string> strings;
    std::string word;
    std::string marker;
    std::string expected;
  };
  // The number of strings picks the form: none gives 0 and the word, one stands bare without
  // markers, more give the count and each string, duplicates included.
  const Case cases[] = {
      {{}, "gato", "%", "\\a %0%gato%\n"},
      {{}, "", "%", "\\a %0%%\n"},
      {{"N(cat)"}, "gato", "%", "\\a N(cat)\n"},
      {{"A", "B"}, "w", "%", "\\a %2%A%B%\n"},
      {{"A", "A", "C"}, "w", "#", "\\a #3#A#A#C#\n"},
      {{}, "gato", "#", "\\a #0#gato#\n"},
      // A UTF-8 run's marker is written whole, whatever its length.
      {{"A", "B"}, "w", "\u00a6", "\\a \u00a62\u00a6A\u00a6B\u00a6\n"},
      {{}, "g\u00e4to", "\u2021", "\\a \u20210\u2021g\u00e4to\u2021\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    testing::CapturedStream out;
    write_result_field(out.get(), "\\a ", c.strings, c.word, c.marker);
    EXPECT_EQ(out.contents(), c.expected);
  }
  // Twelve strings make the count two digits long.
  std::vector<std::string> many(12, "x");
  testing::CapturedStream out;
  write_result_field(out.get(), "\\d ", many, "w", "%");
  EXPECT_EQ(out.contents(), "\\d %12%x%x%x%x%x%x%x%x%x%x%x%x%\n");
}

}  // namespace
}  // namespace varno
