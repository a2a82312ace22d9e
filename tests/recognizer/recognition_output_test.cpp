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
    char null_symbol;
    const char* form;
  };
  const Case cases[] = {
      {"ky0+0", "N.pl", '0', "ky+"},
      {"000", "", '0', ""},      // all NULL: an empty form
      {"ky0+", "N", 0, "ky0+"},  // no NULL declared: an exact copy
      {"a\xff"
       "0",
       "g", '\xff', "a0"},  // a NULL symbol above 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lexical);
    testing::CapturedStream log;
    testing::CapturedStream err;
    RecognitionResults results{{"earlier", "E"}};
    add_result(c.lexical, c.gloss, results, c.null_symbol, true, log.get(), err.get());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (RecognitionResult{"earlier", "E"}));
    EXPECT_EQ(results[1], (RecognitionResult{c.form, c.gloss}));
    const std::string line = std::string("\n    RESULT = ") + c.lexical + "   " + c.gloss + "\n\n";
    EXPECT_EQ(log.contents(), line);
    EXPECT_EQ(err.contents(), line);
  }
}

TEST(AddResult, WritesNothingWithTheTraceOff) {
  testing::CapturedStream log;
  testing::CapturedStream err;
  RecognitionResults results;
  add_result("a0", "g", results, '0', false, log.get(), err.get());
  EXPECT_EQ(results, (RecognitionResults{{"a", "g"}}));
  EXPECT_EQ(log.contents(), "");
  EXPECT_EQ(err.contents(), "");
}

}  // namespace
}  // namespace varno
