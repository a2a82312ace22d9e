/*
 * Checks the exact layout of numbered messages: a heading with kind, number and optional place,
 * then the indented text with its arguments filled in. The last two tests check that running out
 * of memory prints message 900 and ends the program with status 2, both when asked for directly
 * and through the handler for failed allocations.
 */
#include "common/messages.h"

#include <gtest/gtest.h>

#include "support/capture.h"

namespace varno {
namespace {

constexpr MessageDef kWithArgs = {230, "Rule %d named %s"};
constexpr MessageDef kPlain = {304, "Alternation reopened"};
constexpr MessageDef kSmall = {7, "small"};

TEST(ReportMessage, PlaceForms) {
  struct Case {
    MessageKind kind;
    std::optional<int> line;
    const char* file;
    const char* expected;
  };
  // Line and file are left out independently. A line of 0 is still printed, since only nullopt
  // means no line, and an error ends with one more line feed than a warning.
  const Case cases[] = {
      {MessageKind::Error, 12, "lang.rul",
       "\nERROR 230 on line 12 of lang.rul:\n    Rule 3 named x\n\n"},
      {MessageKind::Error, 12, nullptr, "\nERROR 230 on line 12:\n    Rule 3 named x\n\n"},
      {MessageKind::Error, std::nullopt, "lang.rul",
       "\nERROR 230 in lang.rul:\n    Rule 3 named x\n\n"},
      {MessageKind::Warning, std::nullopt, nullptr, "\nWARNING 230:\n    Rule 3 named x\n"},
      {MessageKind::Warning, 0, "a b", "\nWARNING 230 on line 0 of a b:\n    Rule 3 named x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    testing::CapturedStream out;
    report_message(out.get(), c.kind, kWithArgs, c.line, c.file, 3, "x");
    EXPECT_EQ(out.contents(), c.expected);
  }
}

TEST(ReportMessage, NumbersHaveThreeDigitsAndTextWithoutArguments) {
  testing::CapturedStream out;
  // The number is padded with zeros to three digits, so 7 is printed as 007.
  report_message(out.get(), MessageKind::Warning, kSmall, std::nullopt, nullptr);
  report_message(out.get(), MessageKind::Error, kPlain, std::nullopt, nullptr);
  EXPECT_EQ(out.contents(),
            "\nWARNING 007:\n    small\n"
            "\nERROR 304:\n    Alternation reopened\n\n");
}

TEST(ReportMessage, BytesAbove127PassThrough) {
  testing::CapturedStream out;
  constexpr MessageDef kChar = {240, "Symbol %s"};
  report_message(out.get(), MessageKind::Warning, kChar, 1, "\xe9t\xe9.rul", "\xff\x80");
  EXPECT_EQ(out.contents(), "\nWARNING 240 on line 1 of \xe9t\xe9.rul:\n    Symbol \xff\x80\n");
}

TEST(DieOutOfMemory, ReportsErrorAndEndsWithStatusTwo) {
  // The statement runs in a child process, and the pattern is anchored at both ends, so nothing
  // else may appear on standard error.
  EXPECT_EXIT(die_out_of_memory(), ::testing::ExitedWithCode(2),
              "^\nERROR 900:\n    Out of memory\n\n$");
}

TEST(DieOutOfMemory, FailedAllocationEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's operator new reports exhaustion itself";
#endif
  // The handler is installed inside the child process, so the other tests keep their own
  // allocation behaviour.
  EXPECT_EXIT(
      {
        install_out_of_memory_handler();
        // Far beyond any machine's memory, but not beyond what operator new
        // accepts as a request.
        auto* p = new char[static_cast<std::size_t>(1) << 62];
        p[0] = 1;
        delete[] p;
      },
      ::testing::ExitedWithCode(2), "ERROR 900:\n    Out of memory");
}

}  // namespace
}  // namespace varno
