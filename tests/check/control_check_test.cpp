#include "check/control_check.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsSubstitutionsAndSwaps) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"rules", "rules", 0}, {"rulez", "rules", 1},   {"lexicn", "lexicon", 1},
      {"ambgi", "ambig", 1}, {"lxicn", "lexicon", 2}, {"textin", "rules", 3},
      {"", "ch", 2},         {"ch", "hc", 1},         {"abc", "ca", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(edit_distance(c.a, c.b, 2), std::min(c.expected, 3));
  }
}

// The comment character of a UTF-8 run is found only whole: a field whose
// value is only a comment does not count, so a later one is not a repeat.
// Read as 8-bit, the same byte ends the line after the first byte of U+00A7.
TEST(CheckControlFile, CommentCharacterOfAUtf8Run) {
  const std::string text = "\\rules \xC2\xA7 given later\n\\rules r.rul\n";
  struct Case {
    Encoding encoding;
    std::size_t findings;
  };
  for (const Case c : {Case{Encoding::UTF8, 0}, Case{Encoding::BYTES, 1}}) {
    SCOPED_TRACE(c.encoding == Encoding::UTF8 ? "UTF-8" : "8-bit");
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(in, nullptr);
    const Findings found = check_control_file(in, "t.ctl", 0xA7, control_file_kind(), c.encoding);
    std::fclose(in);
    ASSERT_EQ(found.size(), c.findings);
    if (c.findings == 1) {
      EXPECT_EQ(found[0].text, "\\rules is given again; only the one on line 1 counts");
    }
  }
}

}  // namespace
}  // namespace varno
