/*
 * Checks the exact text that trace_event_both and add_result write, and the entry add_result
 * appends to its results. Each test passes separate captured streams for the log and the screen,
 * then compares everything each one received.
 */
#include <gtest/gtest.h>

#include "recognizer/recognition_result.h"
#include "recognizer/recognition_trace.h"
#include "support/capture.h"

namespace varno {
namespace {

TEST(RecognitionTrace, LinesGoToTheLogWhenThereIsOneAndToTheScreen) {
  testing::CapturedStream log;
  testing::CapturedStream err;
  trace_event_both(log.get(), err.get(), TraceEvent::BackingUp, "NOUN", "INITIAL");
  // With a null log this line reaches the screen alone, so err ends with two lines and log with
  // one; the bytes above 127 must come out unchanged.
  trace_event_both(nullptr, err.get(), TraceEvent::Entering, "\xe9t\xe9");
  EXPECT_EQ(log.contents(), "        BACKING UP FROM LEXICON NOUN TO LEXICON INITIAL\n");
  EXPECT_EQ(err.contents(),
            "        BACKING UP FROM LEXICON NOUN TO LEXICON INITIAL\n"
            "        ENTERING LEXICON \xe9t\xe9\n");
}

TEST(AddResult, CopiesTheBuffersWithoutNullSymbolsAndTracesThemAsMatched) {
  struct Case {
    const char* lexical;
    const char* gloss;
    const char* null_text;
    const char* form;
  };
  const Case cases[] = {
      {"ky0+0", "N.pl", "0", "ky+"},
      {"000", "", "0", ""},       // all NULL: an empty form
      {"ky0+", "N", "", "ky0+"},  // no NULL declared: an exact copy
      {"a\xff"
       "0",
       "g", "\xff", "a0"},  // a NULL symbol above 127
      // A NULL symbol of three bytes in UTF-8 text (U+2205), beside a
      // letter of two (U+00E4) that shares none of its bytes.
      {"k\xc3\xa4\xe2\x88\x85y\xe2\x88\x85", "N", "\xe2\x88\x85", "k\xc3\xa4y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lexical);
    testing::CapturedStream log;
    testing::CapturedStream err;
    // The entry already present shows that add_result appends and leaves earlier results as they
    // were.
    RecognitionResults results{{"earlier", "E"}};
    add_result(c.lexical, c.gloss, results, c.null_text, true, log.get(), err.get());
    // Must stop the test on failure, since results[1] is read below.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (RecognitionResult{"earlier", "E"}));
    EXPECT_EQ(results[1], (RecognitionResult{c.form, c.gloss}));
    // The trace keeps the NULL symbols that the stored form loses: "ky0+0" is printed whole but
    // stored as "ky+".
    const std::string line = std::string("\n    RESULT = ") + c.lexical + "   " + c.gloss + "\n\n";
    EXPECT_EQ(log.contents(), line);
    EXPECT_EQ(err.contents(), line);
  }
}

TEST(AddResult, WritesNothingWithTheTraceOff) {
  testing::CapturedStream log;
  testing::CapturedStream err;
  RecognitionResults results;
  add_result("a0", "g", results, "0", false, log.get(), err.get());
  // Turning the trace off silences both streams, yet the result is still stored, with "a0" reduced
  // to "a".
  EXPECT_EQ(results, (RecognitionResults{{"a", "g"}}));
  EXPECT_EQ(log.contents(), "");
  EXPECT_EQ(err.contents(), "");
}

}  // namespace
}  // namespace varno
