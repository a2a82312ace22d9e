/*
 * Checks the prefix of each notice area, the formatting of notice arguments, and the compile-time
 * test that matches a format against its arguments. A notice is begun by report_notice and may be
 * extended by the continue functions, which add no prefix or line feed.
 */
#include "common/notices.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"

namespace varno {
namespace {

TEST(Notices, EachAreaLeadsWithItsPrefix) {
  struct Case {
    NoticeArea area;
    std::string expected;
  };
  const Case cases[] = {
      {NoticeArea::LoadControl, "\nLOAD CONTROL: text"},
      {NoticeArea::SetupText, "\nSETUP TEXT: text"},
      {NoticeArea::Warning, "\nWarning: text"},
      {NoticeArea::StringClass, "\nSTRING CLASS: text"},
      {NoticeArea::Change, "\nCHANGE: text"},
      {NoticeArea::ChangeEnvironment, "\nCHANGE ENVIRONMENT: text"},
  };
  for (const Case& c : cases) {
    testing::CapturedStream out;
    report_notice(out.get(), c.area, "text");
    EXPECT_EQ(out.contents(), c.expected);
  }
}

TEST(Notices, ConversionsAreWrittenAsPrintfWritesThem) {
  testing::CapturedStream out;
  // The length is given explicitly because a plain C string would end at the zero byte.
  const std::string with_zero("ab\0cd", 5);
  report_notice(out.get(), NoticeArea::Change, "[%s|%s|%c|%d|%zu|100%%]", "C string",
                std::string_view(with_zero), '\xe4', -42, std::size_t{65535});
  continue_notice(out.get(), " and %s.", std::string_view("more"));
  // Under %s the same text stops at its zero byte and gives "ab"; written as bytes, all five
  // arrive.
  continue_notice_bytes(out.get(), with_zero);
  EXPECT_EQ(out.contents(), "\nCHANGE: [C string|ab|\xe4|-42|65535|100%] and more." + with_zero);
}

// The check that stops a format and its arguments from disagreeing.
static_assert(detail::notice_format_fits("%s of %c at %d, %zu%%", "scdz"));
// The second string has one letter per argument, and %% takes none. Even "%.*s", which printf
// accepts, is refused.
static_assert(detail::notice_format_fits("plain", ""));
static_assert(!detail::notice_format_fits("%s", ""));
static_assert(!detail::notice_format_fits("plain", "s"));
static_assert(!detail::notice_format_fits("%d", "s"));
static_assert(!detail::notice_format_fits("%.*s", "ds"));
static_assert(!detail::notice_format_fits("%z", "z"));
static_assert(!detail::notice_format_fits("ends in %", ""));

}  // namespace
}  // namespace varno
