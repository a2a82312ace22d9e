/*
 * Checks how text is cut into records of leading text, word and trailing text. The helpers run a
 * whole text through a WordReader, and dump() turns each record into one line for comparison.
 * Hand-written cases pin down markers, bars, bar codes and included or excluded fields; random
 * texts then test the cutting by rebuilding the input and by varying the bound on held text. One
 * test splits reading into cut_word and WordFinisher::finish, whose records must equal those of
 * next_word.
 */
#include "textin/word_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/unicode.h"
#include "support/capture.h"
#include "textin/word_record_dump.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::dump;
using testing::stream_of;

std::vector<WordRecord> read_records(const std::string& text, const TextControl& control,
                                     std::FILE* count = nullptr,
                                     std::size_t limit = HELD_TEXT_LIMIT) {
  FilePtr in = stream_of(text);
  CapturedStream notices;
  // The count stream also switches the counting line on: without it the third setting is false.
  // `limit` bounds the text held for a record, and the default leaves shorter texts uncut.
  WordReader reader(in.get(), control, {count, notices.get(), count != nullptr}, limit);
  std::vector<WordRecord> records;
  WordRecord r;
  while (reader.next_word(r)) records.push_back(r);
  EXPECT_FALSE(reader.next_word(r)) << "the end is final";
  EXPECT_EQ(notices.contents(), "");
  return records;
}

std::vector<std::string> dump_all(const std::string& text, const TextControl& control) {
  std::vector<std::string> lines;
  for (const WordRecord& r : read_records(text, control)) lines.push_back(dump(r));
  return lines;
}

// Each line in `records` reads f[leading text] w[word] c[capitalisation code] a[analysis form]
// n[trailing text]; a record without a word shows only f and n.
struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> records;
};

void run_cases(const std::vector<Case>& cases, const TextControl& control) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dump_all(c.text, control), c.records);
  }
}

TEST(WordReader, CutsTextWithTheDefaults) {
  // Trailing text runs through the first white space after the word, and what follows leads the
  // next record: ". (" is cut between the blank and the bracket. A bar takes in the next character
  // only if that is a code, by default one of bcdef, so |b is set aside but z after a bar is a
  // word. A backslash glued to a word starts no marker, which leaves the v of end\v as a word.
  run_cases(
      {
          {"marker field, word, punctuation",
           "\\v 1 Word, next.\n",
           {"f[\\v 1 ] w[word] c[1] a[word] n[, ]", "f[] w[next] c[0] a[next] n[.\n]"}},
          {"empty input", "", {}},
          {"white space only", " \n\t", {"f[ \n\t] n[]"}},
          {"bar code between words",
           "walk|bhome",
           {"f[] w[walk] c[0] a[walk] n[|b]", "f[] w[home] c[0] a[home] n[]"}},
          {"bar without a code letter",
           "a|z",
           {"f[] w[a] c[0] a[a] n[|]", "f[] w[z] c[0] a[z] n[]"}},
          {"marker glued to a word",
           "end\\v",
           {"f[] w[end] c[0] a[end] n[\\]", "f[] w[v] c[0] a[v] n[]"}},
          {"two marker characters in an analysed field",
           "\\\\ab cd",
           {"f[\\\\] w[ab] c[0] a[ab] n[ ]", "f[] w[cd] c[0] a[cd] n[]"}},
          {"marker ended by a marker character",
           "\\v\\w x",
           {"f[\\v\\] w[w] c[0] a[w] n[ ]", "f[] w[x] c[0] a[x] n[]"}},
          {"what follows the white space belongs to the next word",
           "one. (two)",
           {"f[] w[one] c[0] a[one] n[. ]", "f[(] w[two] c[0] a[two] n[)]"}},
          {"text after the last word", "word. ) ", {"f[] w[word] c[0] a[word] n[. ]", "f[) ] n[]"}},
          {"bar code at the start and in the trailing part",
           "|bword|c, next",
           {"f[|b] w[word] c[0] a[word] n[|c, ]", "f[] w[next] c[0] a[next] n[]"}},
          {"last character a bar after a word",
           "word|",
           {"f[] w[word] c[0] a[word] n[]", "f[|] n[]"}},
          {"bar at the end of the leading part", "  |", {"f[  |] n[]"}},
          {"bar then a marker character is no marker", "|\\x", {"f[|\\] w[x] c[0] a[x] n[]"}},
          {"marker at the end of the text",
           "word \\end",
           {"f[] w[word] c[0] a[word] n[ ]", "f[\\end] n[]"}},
          {"capitals",
           "WORD McDonald",
           {"f[] w[word] c[2] a[word] n[ ]", "f[] w[mcdonald] c[20] a[mcdonald] n[]"}},
          {"bytes above 127 are not word characters by default",
           "ab\xe9"
           "cd",
           {"f[] w[ab] c[0] a[ab] n[\xe9]", "f[] w[cd] c[0] a[cd] n[]"}},
      },
      TextControl{});
}

TEST(WordReader, IncludedAndExcludedFields) {
  TextControl include;
  include.include_markers = {"\\t"};
  TextControl exclude;
  exclude.exclude_markers = {"\\x"};
  // Text of a field that is not analysed goes whole into the leading text. There a marker
  // character ends one marker and begins the next, so \id\t reaches the included \t; in an
  // analysed field the second backslash of \v\w only ends the marker, and w is a word.
  run_cases({{"only included fields are analysed",
              "\\id Book 1\n\\t Word",
              {"f[\\id Book 1\n\\t ] w[word] c[1] a[word] n[]"}},
             {"a skipped marker ended by the marker character",
              "\\id\\t a",
              {"f[\\id\\t ] w[a] c[0] a[a] n[]"}}},
            include);
  run_cases({{"excluded field up to the next marker", "\\x 5\\v", {"f[\\x 5\\v] n[]"}},
             {"excluded field with words and lines",
              "\\x Some words\nhere\\v Yes",
              {"f[\\x Some words\nhere\\v ] w[yes] c[1] a[yes] n[]"}},
             {"other markers analysed", "\\v Some", {"f[\\v ] w[some] c[1] a[some] n[]"}}},
            exclude);
}

TEST(WordReader, SwitchedOffMarkersAndBarsAndOwnWordCharacters) {
  TextControl control;
  // Zero switches the marker and the bar off, so both characters fall back to ordinary text: the
  // backslash is no word character here, while the bar is added as one. With note_capitals off the
  // word is neither coded nor lower-cased.
  control.format_marker = 0;
  control.bar_char = 0;
  control.word_chars += "'|";
  control.note_capitals = false;
  run_cases({{"backslash and bar are ordinary",
              "\\v Don't|b",
              {"f[\\] w[v] c[0] a[v] n[ ]", "f[] w[Don't|b] c[0] a[Don't|b] n[]"}}},
            control);

  TextControl bar_word;
  // The bar is now both a bar and a word character. A code after it wins: b|bc gives b and c.
  // Without a code it continues a word, as in a|z, but it does not begin one, so after "w." it is
  // leading text.
  bar_word.word_chars += "|";
  run_cases(
      {{"bar as a word character inside a word",
        "a|z b|bc",
        {"f[] w[a|z] c[0] a[a|z] n[ ]", "f[] w[b] c[0] a[b] n[|b]", "f[] w[c] c[0] a[c] n[]"}},
       {"bar as a word character after punctuation",
        "w.|x",
        {"f[] w[w] c[0] a[w] n[.]", "f[|] w[x] c[0] a[x] n[]"}}},
      bar_word);
}

TEST(WordReader, LongWordsAndTextsAreKeptWhole) {
  // Lengths around 300 and past 65536 would show up a fixed buffer or a block boundary. Even
  // 200000 stays under HELD_TEXT_LIMIT, so one record is expected.
  for (std::size_t length : {299u, 300u, 301u, 70000u, 200000u}) {
    SCOPED_TRACE(length);
    const std::string word(length, 'k');
    const std::string punct(length, '.');
    const std::string text = "\\v" + std::string(length, 'x') + " " + word + punct + "\n";
    const std::vector<WordRecord> records = read_records(text, TextControl{});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].format_text, "\\v" + std::string(length, 'x') + " ");
    EXPECT_EQ(records[0].word, word);
    EXPECT_EQ(records[0].analysis_form, word);
    EXPECT_EQ(records[0].trailing_text, punct + "\n");
  }
}

TEST(WordReader, AnalysisFormIsTheWordAfterTheChanges) {
  TextControl control;
  StringClassList classes;
  CapturedStream notices;
  for (const char* def : {"'a' 'b'", "'k' 'kk'"}) {
    std::optional<Change> change = parse_change(def, classes, notices.get());
    ASSERT_TRUE(change);
    control.text_changes.push_back(std::move(*change));
  }
  run_cases(
      {{"changes apply to the lower-cased word", "Banana", {"f[] w[banana] c[1] a[bbnbnb] n[]"}},
       {"no word, no analysis form", "...", {"f[...] n[]"}}},
      control);
  // A long word is changed whole: no cut at any length.
  const std::string word(5000, 'k');
  const std::vector<WordRecord> records = read_records(word, control);
  ASSERT_EQ(records.size(), 1u);
  // Each k is replaced once and the new k's are not matched again, so 5000 become 10000.
  EXPECT_EQ(records[0].analysis_form, std::string(10000, 'k'));
}

// Runaway insertions must stop early: each later change would scan the whole
// grown word at every position.
TEST(WordReader, TextChangesGrowAWordToABoundedLength) {
  TextControl control;
  StringClassList classes;
  CapturedStream notices;
  for (const char* def : {"'' 'xxxxxxxxxx'", "'' 'xxxxxxxxxx'", "'a' 'A'"}) {
    std::optional<Change> change = parse_change(def, classes, notices.get());
    ASSERT_TRUE(change);
    control.text_changes.push_back(std::move(*change));
  }
  FilePtr in = stream_of("ab");
  WordReader reader(in.get(), control, {nullptr, notices.get(), false});
  WordRecord record;
  // An empty match inserts at each position, ends included: ab has 3, giving 2 + 30 = 32
  // characters. Those have 33 positions, so the next change would add 330 and pass 299.
  ASSERT_TRUE(reader.next_word(record));
  // The second insertion would give 362 characters: it is left out, and the
  // third change still runs.
  const std::string ten(10, 'x');
  EXPECT_EQ(record.analysis_form, ten + "A" + ten + "b" + ten);
  EXPECT_EQ(notices.contents(),
            "\nCHANGE: Change of \"\" to \"xxxxxxxxxx\" not applied: the result would be "
            "longer than 299 characters");
}

// A threaded run cuts the words in text order and finishes them on other
// threads, in any order: that must give the records and the notices that
// reading them one by one gives.
TEST(WordReader, WordsCutAndFinishedApartAreTheWordsRead) {
  TextControl eight_bit;
  StringClassList classes;
  CapturedStream parse_notices;
  // The first change makes a notice for every long word.
  for (const char* def :
       {"'' 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'", "'a' 'e'"}) {
    std::optional<Change> change = parse_change(def, classes, parse_notices.get());
    ASSERT_TRUE(change);
    eight_bit.text_changes.push_back(std::move(*change));
  }
  TextControl utf8 = eight_bit;
  utf8.encoding = Encoding::UTF8;
  utf8.word_chars.clear();
  std::string text = "\\v 1 McDonald's IPOD, walk|bhome (Banana)";
  const std::string long_word(200, 'K');
  text += " " + long_word + ". ";
  for (int i = 0; i < 300; ++i) text += i % 7 == 0 ? "Ka\xC3\x84\xCC\x88rt " : "Mo\xCC\x81st. ";
  std::vector<const TextControl*> controls = {&eight_bit};
  // The UTF-8 control joins only if the Unicode library is there; the 8-bit run is checked in
  // either case.
  if (unicode_available()) controls.push_back(&utf8);
  for (const TextControl* control : controls) {
    SCOPED_TRACE(control == &utf8 ? "UTF-8" : "8-bit");
    CapturedStream read_notices;
    std::vector<std::string> read;
    {
      FilePtr in = stream_of(text);
      WordReader reader(in.get(), *control, {nullptr, read_notices.get(), false});
      WordRecord r;
      while (reader.next_word(r)) read.push_back(dump(r));
    }
    FilePtr in = stream_of(text);
    // The cutter needs no notice stream: the changes, and so their notices, wait for the finisher.
    // Until then the word keeps its capitals and the analysis form is empty.
    WordReader cutter(in.get(), *control, {nullptr, nullptr, false});
    std::vector<WordRecord> cut;
    WordRecord r;
    while (cutter.cut_word(r)) cut.push_back(r);
    EXPECT_FALSE(cutter.cut_word(r));
    ASSERT_EQ(cut.size(), read.size());
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut[0].word, "McDonald") << "the word as it stands in the text";
    EXPECT_EQ(cut[0].analysis_form, "");
    // Finished backwards, and each notice kept with its word.
    WordFinisher finisher(*control);
    std::vector<std::string> notices(cut.size());
    // Going backwards shows that finishing a word does not depend on the words before it. The
    // decrement in the condition visits index 0 and ends the loop before the unsigned index is
    // used wrapped.
    for (std::size_t i = cut.size(); i-- > 0;) {
      if (!cut[i].has_word()) continue;
      CapturedStream notice;
      finisher.finish(cut[i], notice.get());
      notices[i] = notice.contents();
    }
    std::string all_notices;
    for (std::size_t i = 0; i < cut.size(); ++i) {
      EXPECT_EQ(dump(cut[i]), read[i]) << "record " << i;
      all_notices += notices[i];
    }
    // Without this, two empty strings would pass the comparison below and prove nothing.
    EXPECT_NE(read_notices.contents(), "");
    EXPECT_EQ(all_notices, read_notices.contents());
    // words_read counts words and not records: a record of plain text is left out.
    EXPECT_EQ(cutter.words_read(),
              static_cast<long>(std::count_if(cut.begin(), cut.end(),
                                              [](const WordRecord& w) { return w.has_word(); })));
  }
}

TEST(WordReader, CountsWordsAtTheEnd) {
  struct CountCase {
    std::string text;
    std::string line;
  };
  const CountCase cases[] = {{"", "\nINPUT: 0 words processed.\n"},
                             {"one. ", "\nINPUT: 1 word processed.\n"},
                             {"one two .", "\nINPUT: 2 words processed.\n"}};
  for (const CountCase& c : cases) {
    CapturedStream count;
    read_records(c.text, TextControl{}, count.get());
    EXPECT_EQ(count.contents(), c.line);
  }
  // With standard output on a terminal nothing is written.
  CapturedStream count;
  FilePtr in = stream_of("one two");
  const TextControl defaults;
  WordReader reader(in.get(), defaults, {count.get(), count.get(), false});
  WordRecord r;
  while (reader.next_word(r)) {
  }
  EXPECT_EQ(reader.words_read(), 2);
  EXPECT_EQ(count.contents(), "");
}

// Every byte of the input ends up in exactly one text of one record: with
// capitals left alone the records put together give the input back. The
// inputs are long enough to cross block boundaries anywhere.
TEST(WordReader, EveryByteEndsUpInExactlyOneText) {
  // The NUL is appended apart because a string built from a literal stops at the first one.
  const std::string alphabet = std::string("abzBZ\\|.,( \n\t'\x82\x90") + std::string(1, '\0');
  // A fixed seed makes each run test the same texts, so a failing round can be repeated.
  std::mt19937 random(7);
  std::vector<TextControl> controls(4);
  controls[1].include_markers = {"\\a"};
  controls[2].exclude_markers = {"\\b", "\\"};
  controls[2].word_chars += "|'\\";
  controls[3].bar_char = 'z';
  controls[3].format_marker = '(';
  controls[3].bar_codes = "ab";
  controls[3].word_chars += std::string("\x82\x90", 2);
  for (TextControl& c : controls) c.note_capitals = false;
  for (int round = 0; round < 60; ++round) {
    const TextControl& control = controls[round % controls.size()];
    std::string text;
    // 40 rounds of at most 63 bytes meet odd endings, and 20 of at least 60000 cross blocks. Ten
    // short and five long rounds fall to each of the four controls.
    const std::size_t length = round < 40 ? random() % 64 : 60000 + random() % 140000;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    std::string rebuilt;
    for (const WordRecord& r : read_records(text, control)) {
      // Without a word, all text must be in format_text, and a wholly empty record must not be
      // given.
      EXPECT_TRUE(r.has_word() || (r.trailing_text.empty() && !r.format_text.empty()));
      rebuilt += r.format_text + r.word + r.trailing_text;
    }
    ASSERT_EQ(rebuilt, text) << "round " << round;
  }
}

// The words of a text with the whole text between each two of them: what a
// text is cut into, whatever the records it comes in.
std::vector<std::string> words_and_gaps(const std::vector<WordRecord>& records) {
  // Text and words alternate, starting and ending with text that may be empty. Trailing text and
  // the next record's leading text share one entry, so a record without a word leaves no trace: a
  // word with n[, ], then f[(] n[], then f[x] and a word give the one gap ", (x".
  std::vector<std::string> out{""};
  for (const WordRecord& r : records) {
    out.back() += r.format_text;
    if (r.has_word()) {
      out.push_back("w[" + r.word + "] c[" + std::to_string(r.capitalisation) + "] a[" +
                    r.analysis_form + "]");
      out.push_back("");
    }
    out.back() += r.trailing_text;
  }
  return out;
}

// Text held past the bound goes out in records without a word, and the text
// is read as if it had not been cut: the same words with the same text
// between them, wherever the cut falls (in plain text, a marker, a skipped
// field, a bar code, the punctuation or the white space after a word).
TEST(WordReader, TextPastTheBoundIsCutWithoutChangingTheWords) {
  const std::string alphabet = std::string("abzBZ\\|.,( \n\t'\x82") + std::string(1, '\0');
  std::mt19937 random(11);
  std::vector<TextControl> controls(4);
  controls[1].include_markers = {"\\a", "\\bb"};
  controls[2].exclude_markers = {"\\b", "\\"};
  controls[2].word_chars += "|'\\";
  controls[3].bar_char = 'z';
  controls[3].format_marker = '(';
  controls[3].bar_codes = "ab";
  controls[3].exclude_markers = {"(a"};
  // Each text is under 80 bytes, so the default bound never cuts it and it serves as the reference
  // for bounds 2 to 8.
  for (int round = 0; round < 400; ++round) {
    const TextControl& control = controls[round % controls.size()];
    std::string text;
    const std::size_t length = random() % 80;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    const std::vector<std::string> whole = words_and_gaps(read_records(text, control));
    for (std::size_t limit = 2; limit < 9; ++limit) {
      SCOPED_TRACE("round " + std::to_string(round) + ", bound " + std::to_string(limit));
      const std::vector<WordRecord> cut = read_records(text, control, nullptr, limit);
      for (const WordRecord& r : cut) {
        EXPECT_LE(r.format_text.size(), limit);
        EXPECT_LE(r.trailing_text.size(), limit);
        EXPECT_TRUE(r.has_word() || (r.trailing_text.empty() && !r.format_text.empty()));
      }
      ASSERT_EQ(words_and_gaps(cut), whole) << ::testing::PrintToString(text);
    }
  }
}

// The bound of the program: text that passes it, and only such text, is cut.
TEST(WordReader, TextIsCutWhenItPassesAMebibyte) {
  // Exactly the bound is still held with the word, so one record results.
  const std::string mebibyte(HELD_TEXT_LIMIT, ' ');
  std::vector<WordRecord> records = read_records(mebibyte + "word", TextControl{});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].format_text.size(), HELD_TEXT_LIMIT);

  // The first mebibyte is full when the dot arrives and goes out alone. The second fits as
  // trailing text, the third becomes a record without a word, and the exclamation mark starts
  // another.
  records = read_records(mebibyte + ".word" + mebibyte + mebibyte + "!", TextControl{});
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(dump(records[1]), "f[.] w[word] c[0] a[word] n[" + mebibyte + "]");
  EXPECT_EQ(records[2].format_text, mebibyte);
  EXPECT_EQ(dump(records[3]), "f[!] n[]");
}

// A bar character that is a word character is pushed back twice; that must
// work wherever the block boundary falls.
TEST(WordReader, PushBackAcrossBlockBoundaries) {
  TextControl control;
  control.word_chars += "|";
  const std::vector<std::string> expected = dump_all("w.|x", control);
  // With pad 65533 the bar is byte 65535 and the x byte 65536, counted from 0, so a boundary at
  // 65536 separates them; the other values move it across the whole sample.
  for (std::size_t pad = 65530; pad < 65540; ++pad) {
    SCOPED_TRACE(pad);
    std::vector<std::string> got = dump_all(std::string(pad, ' ') + "w.|x", control);
    ASSERT_EQ(got.size(), expected.size());
    // The padding belongs to the first record only; the second must equal the one read without it.
    EXPECT_EQ(got[0], "f[" + std::string(pad, ' ') + "] w[w] c[0] a[w] n[.]");
    EXPECT_EQ(got[1], expected[1]);
  }
}

TEST(WordReader, MarkerListed) {
  // A marker must match an entry in full: a shorter or longer one, or one without its backslash,
  // does not count.
  const std::vector<std::string> list = {"\\v", "\\p"};
  EXPECT_TRUE(marker_listed("\\p", list));
  EXPECT_FALSE(marker_listed("\\", list));
  EXPECT_FALSE(marker_listed("\\vv", list));
  EXPECT_FALSE(marker_listed("v", list));
}

}  // namespace
}  // namespace varno
