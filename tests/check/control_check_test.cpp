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

}  // namespace
}  // namespace varno
