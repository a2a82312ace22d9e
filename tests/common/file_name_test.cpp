/*
 * Runs make_file_name over a table of given names, defaults and expected results, to pin down when
 * the extension is added and when no name comes out.
 */
#include "common/file_name.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(MakeFileName, Cases) {
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> expected;
  };
  // A dot counts only after the last slash or backslash: d.x/lang gains .ctl, while a/b\c.d stays
  // as it is.
  const Case cases[] = {
      {std::nullopt, "varno.ctl"},    {"mylang", "mylang.ctl"},     {"mylang.ctl", "mylang.ctl"},
      {"mylang.txt", "mylang.txt"},   {"..\\lang", "..\\lang.ctl"}, {"../lang", "../lang.ctl"},
      {"d.x\\lang", "d.x\\lang.ctl"}, {"d.x/lang", "d.x/lang.ctl"}, {"a\\b.c/d", "a\\b.c/d.ctl"},
      {"a/b\\c.d", "a/b\\c.d"},       {"dir/", "dir/.ctl"},         {"", ".ctl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    EXPECT_EQ(make_file_name(c.name, std::string("varno.ctl"), ".ctl"), c.expected);
  }
  EXPECT_EQ(make_file_name(std::nullopt, std::nullopt, ".ctl"), std::nullopt);
  // The default name is used without extension logic.
  EXPECT_EQ(make_file_name(std::nullopt, std::string("plain"), ".ctl"), "plain");
}

}  // namespace
}  // namespace varno
