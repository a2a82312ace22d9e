/*
 * Checks how words are lower-cased with a code for their capitals, and how fields of lower-upper
 * pairs are collected. The first half feeds words to a CaseMap and compares both the code and the
 * changed word. The second half drives a CasePairBuilder in order: start, one call per field, then
 * the results, with warnings caught in a CapturedStream. Finishing hands the pairs to a
 * TextControl as two parallel strings.
 */
#include "textin/case_pairs.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"
#include "textin/text_control.h"

namespace varno {
namespace {

using testing::CapturedStream;

struct FoldCase {
  std::string word;
  int code;
  std::string folded;
};

void expect_folds(const CaseMap& map, bool note, bool internal,
                  std::initializer_list<FoldCase> cases) {
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.word);
    // fold_case changes its argument and the cases are const, so each word is copied first.
    std::string w = c.word;
    EXPECT_EQ(map.fold_case(w, note, internal), c.code);
    EXPECT_EQ(w, c.folded);
  }
}

TEST(FoldCase, CapitalisationCodes) {
  const CaseMap ascii;
  // Code 1 is a lone first capital and 2 is all capitals. Other mixtures set bit n + 2 for a
  // capital at letter n, counted from 0: McDonald gives 4 + 16 = 20. Letter 12 gives 16384, the
  // highest bit used; letter 13 sets none. The apostrophe in o'Neil is not counted, so N is letter
  // 1 and gives 8.
  expect_folds(ascii, true, true,
               {{"Word", 1, "word"},
                {"WORD", 2, "word"},
                {"I", 2, "i"},
                {"word", 0, "word"},
                {"McDonald", 20, "mcdonald"},
                {"iPod", 8, "ipod"},
                {"eBay", 8, "ebay"},
                {"1990", 0, "1990"},
                {"abcdefghijklmN", 0, "abcdefghijklmn"},
                {"abcdefghijklM", 16384, "abcdefghijklm"},
                {"ABCDEFGHIJKLMNOPq", 32764, "abcdefghijklmnopq"},
                {"'Tis", 1, "'tis"},
                {"o'Neil", 8, "o'neil"},
                {"\xc9t\xc9", 0, "\xc9t\xc9"}});
  // Without internal capitals McDonald keeps only the code of its first letter, yet the word is
  // still lower-cased; with noting off altogether it is left as written.
  expect_folds(ascii, true, false,
               {{"McDonald", 1, "mcdonald"}, {"iPod", 0, "ipod"}, {"WORD", 2, "word"}});
  expect_folds(ascii, false, true, {{"WORD", 0, "WORD"}, {"McDonald", 0, "McDonald"}});
}

TEST(FoldCase, PairsMakeLettersAboveAscii) {
  const CaseMap map("\x82", "\x90");
  EXPECT_TRUE(map.is_word_letter(0x82));
  EXPECT_TRUE(map.is_upper_letter(0x90));
  EXPECT_FALSE(map.is_upper_letter(0x82));
  EXPECT_FALSE(map.is_word_letter(0xe9));
  expect_folds(map, true, true,
               {{"\x90ton", 1, "\x82ton"}, {"\x90\x90", 2, "\x82\x82"}, {"a\x90", 8, "a\x82"}});
}

struct PairsResult {
  std::string lower, upper, word_chars, notices;
};

PairsResult add_pairs(std::initializer_list<std::string> fields) {
  CasePairBuilder builder;
  builder.start_case_pairs();
  CapturedStream notices;
  std::string word_chars = "ab";
  for (const std::string& f : fields) builder.add_case_pairs(f, word_chars, notices.get());
  return {builder.lower(), builder.upper(), word_chars, notices.contents()};
}

TEST(CasePairs, AcceptedPairsAndWarnings) {
  struct Case {
    const char* what;
    std::initializer_list<std::string> fields;
    PairsResult expected;
  };
  // A rejected half takes its mate with it: in "xY", Y is dropped because x is taken. An unpaired
  // new character stays out of both pair strings but still joins word_chars, as z does in "abxXz".
  const Case cases[] = {
      {"pairs with white space between them",
       {"\xe0\xc0 \xe9\t\xc9\n"},
       {"\xe0\xe9", "\xc0\xc9", "ab\xe0\xc0\xe9\xc9", ""}},
      {"pairs are appended without a duplicate test", {"aA"}, {"a", "A", "abaA", ""}},
      {"empty field",
       {""},
       {"", "", "ab", "\nWarning: Empty lower-upper word formation character field "}},
      {"lower half already used, in a later field",
       {"xX", "xY z"},
       {"x", "X", "abxXz",
        "\nWarning: Lower case character x already used in a \\luwfc field:\n\t\t\twill "
        "ignore it and its uppercase mate Y.\nWarning: Mismatched lower-upper word formation "
        "character pair:\n\t\t\twill ignore character z."}},
      {"lower half already used, no mate",
       {"xX x"},
       {"x", "X", "abxX",
        "\nWarning: Lower case character x already used in a \\luwfc field:\n\t\t\twill "
        "ignore it "}},
      {"upper half already used",
       {"xX yX"},
       {"x", "X", "abxX",
        "\nWarning: Upper case character X already used in a \\luwfc field:\n\t\t\twill "
        "ignore it and its lowercase mate y."}},
      {"odd number of characters",
       {"xXy"},
       {"x", "X", "abxXy",
        "\nWarning: Mismatched lower-upper word formation character pair:\n\t\t\twill ignore "
        "character y."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PairsResult got = add_pairs(c.fields);
    EXPECT_EQ(got.lower, c.expected.lower);
    EXPECT_EQ(got.upper, c.expected.upper);
    EXPECT_EQ(got.word_chars, c.expected.word_chars);
    EXPECT_EQ(got.notices, c.expected.notices);
  }
}

TEST(CasePairs, FinishListsThePairs) {
  CasePairBuilder builder;
  builder.start_case_pairs();
  CapturedStream notices;
  CapturedStream listing;
  std::string word_chars;
  builder.add_case_pairs("\x82\x90 \x81\x9a", word_chars, notices.get());
  TextControl control;
  builder.finish_case_pairs(control, listing.get());
  EXPECT_EQ(control.special_lower, "\x82\x81");
  EXPECT_EQ(control.special_upper, "\x90\x9a");
  EXPECT_EQ(listing.contents(),
            "\n\t      Special lowercase alphas = \x82\x81"
            "\n\tCorresponding uppercase alphas = \x90\x9a");

  CasePairBuilder none;
  none.start_case_pairs();
  CapturedStream quiet;
  // The same control still holds the pairs from above, so this shows that finishing with no pairs
  // clears them and lists nothing.
  none.finish_case_pairs(control, quiet.get());
  EXPECT_EQ(quiet.contents(), "");
  EXPECT_EQ(control.special_lower, "");
}

}  // namespace
}  // namespace varno
