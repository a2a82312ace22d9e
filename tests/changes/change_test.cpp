#include "changes/change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture.h"

namespace varno {
namespace {

// Parses `definitions` into one list, failing the test on any message.
ChangeList changes_of(const std::vector<std::string>& definitions, const StringClassList& classes) {
  ChangeList list;
  testing::CapturedStream out;
  for (const std::string& d : definitions) {
    std::optional<Change> change = parse_change(d, classes, out.get());
    EXPECT_TRUE(change.has_value()) << d;
    if (change) list.push_back(std::move(*change));
  }
  EXPECT_EQ(out.contents(), "");
  return list;
}

TEST(ApplyChanges, DefinitionInputOutput) {
  struct Case {
    std::vector<std::string> definitions;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {{"'a' 'b'"}, "banana", "bbnbnb"},
      {{"'an' 'AN' / _ a"}, "banana", "bANANa"},
      {{"'a' ''"}, "banana", "bnn"},
      {{"'' '-' / a _"}, "banana", "ba-na-na-"},
      {{"'' 'x'"}, "ab", "xaxbx"},
      {{"'a' 'b' / b _"}, "baa", "bbb"},
      {{"/a/ /b/"}, "banana", "bbnbnb"},
      {{"'' 'x'"}, "", "x"},
      {{"'' 'x' / # _ #"}, "", "x"},
      {{"'a' 'b'", "'' '' / _ a"}, "", ""},
      {{"'q' 'x'", "'zz' 'y' / _ a"}, "banana", "banana"},
      {{}, "banana", "banana"},
      // A replacement is not searched again by the same change.
      {{"'a' 'aa'"}, "aa", "aaaa"},
      // A rejected occurrence does not hide an overlapping one inside it.
      {{"'aa' 'X' / _ b"}, "aaab", "aXb"},
      // Occurrences never overlap once replaced.
      {{"'aa' 'X'"}, "aaa", "Xa"},
      // Each change reads the result of the one before it.
      {{"'a' 'b'", "'b' 'c'"}, "ab", "cc"},
      {{"'a' 'b' +/ _ n"}, "banana", "bbnbna"},
      {{"'a' 'X' / ~# _"}, "aaa", "aXX"},
      {{"'a' 'X' / # _ / _ #"}, "aaa", "XaX"},
      // The left context is what was written: the first X hides the a before the second.
      {{"'a' 'X' / a ~_"}, "aaba", "XXbX"},
      {{"'b' 'X' / a ~_"}, "abcb", "abcX"},
      {{"'n' 'm' / [V] _ [V]"}, "banana", "bamama"},
      {{"\"a b\" \"c\""}, "a b a", "c a"},
      {{"'a'  junk 'b'"}, "a", "b"},  // text between match and replacement is passed over
      {{"  'a' 'b'  \n"}, "a", "b"},
      {{"'\xe4' '\xc4' / _ #"}, "\xe4\xe4", "\xe4\xc4"},
  };
  StringClassList classes;
  testing::CapturedStream class_out;
  define_string_class("V a e i o u", classes, class_out.get());
  ChangeScratch scratch;
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& d : c.definitions) trace += "[" + d + "]";
    SCOPED_TRACE(trace + " on " + c.input);
    const ChangeList list = changes_of(c.definitions, classes);
    std::string text = c.input;
    apply_changes(text, list, scratch, nullptr);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(ParseChange, MalformedDefinitions) {
  const std::string invalid = "\nCHANGE: Invalid change definition: ";
  struct Case {
    std::string definition;
    std::string messages;
  };
  const Case cases[] = {
      {"'a' 'b' x", invalid + "'a' 'b' x"},
      {"'a' 'b' x / _ c", invalid + "'a' 'b' x / _ c"},
      {"'a' 'b", invalid + "'a' 'b"},
      {"'a'", invalid + "'a'"},
      {"'a", invalid + "'a"},
      {"", invalid},
      {" \n", invalid + " \n"},
      {"'a' 'b' / _",
       "\nCHANGE ENVIRONMENT: Empty string environment constraint"
       "\n        / _<<ERROR DETECTED HERE>>\n"
       "\nCHANGE: Invalid environment in change: 'a' 'b' / _"},
      {"'a' 'b' / [W] _",
       "\nCHANGE ENVIRONMENT: Undefined string class W"
       "\n        / [W<<ERROR DETECTED HERE>>] _"
       "\nCHANGE: Invalid environment in change: 'a' 'b' / [W] _"},
  };
  const StringClassList classes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    testing::CapturedStream out;
    EXPECT_FALSE(parse_change(c.definition, classes, out.get()).has_value());
    EXPECT_EQ(out.contents(), c.messages);
  }
}

TEST(ParseChange, PartsAndPartlyValidEnvironments) {
  const std::optional<ChangeParts> parts = split_change("  'an' 'AN'   / _ a\n");
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->match, "an");
  EXPECT_EQ(parts->replacement, "AN");
  EXPECT_EQ(parts->environment, "/ _ a\n");
  const std::optional<ChangeParts> plain = split_change("xaxxbx");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->match, "a");
  EXPECT_EQ(plain->replacement, "b");
  EXPECT_EQ(plain->environment, "");

  // The constraints before a faulty one are kept.
  const StringClassList classes;
  testing::CapturedStream out;
  std::optional<Change> change = parse_change("'a' 'X' / _ b / c", classes, out.get());
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(out.contents(),
            "\nCHANGE ENVIRONMENT: Missing '_'\n        / _ b / c<<ERROR DETECTED HERE>>\n");
  std::string text = "abac";
  ChangeScratch scratch;
  apply_changes(text, {*change}, scratch, nullptr);
  EXPECT_EQ(text, "Xbac");
}

TEST(ParseChange, LongDefinitionsAreTakenWhole) {
  const std::string match(400, 'm');
  const std::string replacement(300, 'r');
  const StringClassList classes;
  testing::CapturedStream out;
  std::optional<Change> change =
      parse_change("'" + match + "' '" + replacement + "' / x _", classes, out.get());
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->match, match);
  EXPECT_EQ(change->replacement, replacement);
  std::string text = "x" + match + "y" + match;
  ChangeScratch scratch;
  apply_changes(text, {*change}, scratch, nullptr);
  EXPECT_EQ(text, "x" + replacement + "y" + match);
}

TEST(ApplyChanges, GrowthLimit) {
  const StringClassList classes;
  const ChangeList list = changes_of({"'a' 'aaaa'", "'b' 'c'"}, classes);
  ChangeScratch scratch;
  testing::CapturedStream out;

  // Within the limit: the result outgrows the input freely.
  std::string text = "ab";
  apply_changes(text, list, scratch, out.get(), 10);
  EXPECT_EQ(text, "aaaac");
  EXPECT_EQ(out.contents(), "");

  // Beyond it: that change is not applied, the next one still is.
  text = "aaab";
  apply_changes(text, list, scratch, out.get(), 10);
  EXPECT_EQ(text, "aaac");
  EXPECT_EQ(out.contents(),
            "\nCHANGE: Change of \"a\" to \"aaaa\" not applied: the result would be longer "
            "than 10 characters");

  // A string already longer than the limit may still shrink.
  const ChangeList shrink = changes_of({"'a' ''"}, classes);
  text = "aaaaaaaaaaaaaaab";
  apply_changes(text, shrink, scratch, nullptr, 10);
  EXPECT_EQ(text, "b");

  // The default limit leaves room far beyond twice a word's length.
  const ChangeList expand = changes_of({"'PL' 'plural'"}, classes);
  text = "N+PL";
  apply_changes(text, expand, scratch, nullptr);
  EXPECT_EQ(text, "N+plural");

  // Runaway growth stops at the default limit.
  const ChangeList runaway = changes_of(std::vector<std::string>(8, "'' 'xxxxxxxxxx'"), classes);
  text = "ab";
  apply_changes(text, runaway, scratch, nullptr);
  EXPECT_LE(text.size(), MAX_CHANGE_RESULT);
  EXPECT_GT(text.size(), 1000u);
}

// In a UTF-8 change the delimiter, the steps of an insertion and of a
// rejected occurrence, and the growth limit are whole characters.
TEST(ApplyChanges, Utf8ChangesWorkInCharacters) {
  const std::string ae = "\xC3\xA4";           // ä
  const std::string oe = "\xC3\xB6";           // ö
  const std::string dee = "\xF0\x90\x90\xB7";  // a Deseret letter
  StringClassList classes;
  testing::CapturedStream class_out;
  define_string_class("V a " + ae + " " + oe, classes, class_out.get());
  struct Case {
    std::string definition;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"'' '-'", ae + dee, "-" + ae + "-" + dee + "-"},
      {"'' '-' / ~[V] _", ae + "k" + dee, "-" + ae + "k-" + dee + "-"},
      {"'' '-' / _ ~" + ae, ae + dee, ae + "-" + dee + "-"},
      {"'" + ae + ae + "' 'X' / _ k", ae + ae + ae + "k", ae + "Xk"},
      {"'" + ae + "' '" + oe + "' / [V] _", "a" + ae + ae, "a" + oe + oe},
      {"'" + ae + "' 'e' / ~[V] _", dee + ae + ae, dee + "ee"},
      {"'" + ae + "' '" + oe + "' / ~[V] _", dee + ae + ae, dee + oe + ae},
      {dee + "a" + dee + dee + "b" + dee, "a", "b"},  // a four-byte delimiter
      {ae + "a" + ae + ae + ae, "xa", "x"},
  };
  ChangeScratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition + " on " + c.input);
    testing::CapturedStream out;
    const std::optional<Change> change =
        parse_change(c.definition, classes, out.get(), Encoding::UTF8);
    ASSERT_TRUE(change.has_value()) << out.contents();
    std::string text = c.input;
    apply_changes(text, {*change}, scratch, nullptr);
    EXPECT_EQ(text, c.expected);
  }
  // An 8-bit run takes the first byte of ä as the delimiter.
  testing::CapturedStream out;
  EXPECT_FALSE(parse_change(dee + "a" + dee + dee + "b" + dee, classes, out.get()).has_value());

  // The limit counts characters: five ä (ten bytes) stay within 6, seven
  // do not, and the notice gives the limit in characters.
  const std::optional<Change> grow =
      parse_change("'a' '" + ae + ae + "'", classes, out.get(), Encoding::UTF8);
  ASSERT_TRUE(grow.has_value());
  std::string text = "k" + ae + "aa";
  apply_changes(text, {*grow}, scratch, out.get(), 6);
  EXPECT_EQ(text, "k" + ae + ae + ae + ae + ae);
  text = "k" + ae + "aaa";
  testing::CapturedStream notices;
  apply_changes(text, {*grow}, scratch, notices.get(), 6);
  EXPECT_EQ(text, "k" + ae + "aaa");
  EXPECT_EQ(notices.contents(), "\nCHANGE: Change of \"a\" to \"" + ae + ae +
                                    "\" not applied: the result would be longer than 6 characters");
  // A text longer in characters than the limit may still shrink.
  const std::optional<Change> shrink =
      parse_change("'" + dee + "' ''", classes, out.get(), Encoding::UTF8);
  ASSERT_TRUE(shrink.has_value());
  text = dee + dee + dee + "k";
  apply_changes(text, {*shrink}, scratch, nullptr, 2);
  EXPECT_EQ(text, "k");
  // An insertion counts the characters copied after it.
  const std::optional<Change> insert =
      parse_change("'' '" + oe + oe + "' / # _", classes, out.get(), Encoding::UTF8);
  ASSERT_TRUE(insert.has_value());
  text = ae + ae + ae;
  apply_changes(text, {*insert}, scratch, nullptr, 5);
  EXPECT_EQ(text, oe + oe + ae + ae + ae);
  apply_changes(text, {*insert}, scratch, nullptr, 6);
  EXPECT_EQ(text, oe + oe + ae + ae + ae);
}

// Guards the limit of an insertion whose last insertion comes before the end
// of the text: the characters copied after it must count too.
TEST(ApplyChanges, InsertionBeforeTheEndKeepsTheLimit) {
  const StringClassList classes;
  const ChangeList list = changes_of({"'' 'xxxxxx' / # _"}, classes);
  ChangeScratch scratch;
  testing::CapturedStream out;
  std::string text = "abcdef";
  apply_changes(text, list, scratch, out.get(), 10);
  EXPECT_EQ(text, "abcdef");
  EXPECT_EQ(out.contents(),
            "\nCHANGE: Change of \"\" to \"xxxxxx\" not applied: the result would be longer "
            "than 10 characters");
}

TEST(ApplyChanges, ScratchIsReusedAcrossStringsOfAnyLength) {
  const StringClassList classes;
  const ChangeList list = changes_of({"'a' 'bb'", "'b' 'c' / _ #", "'' '-' / # _"}, classes);
  ChangeScratch scratch;
  const std::string inputs[] = {std::string(500, 'a'), "a", "", "xa", std::string(200, 'a')};
  const std::string expected[] = {"-" + std::string(999, 'b') + "c", "-bc", "-", "-xbc",
                                  "-" + std::string(399, 'b') + "c"};
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    std::string text = inputs[i];
    apply_changes(text, list, scratch, nullptr);
    EXPECT_EQ(text, expected[i]) << i;
  }
}

// Guard against environments whose cost grows faster than the word: an
// ellipsis reaches across the whole word at every focus. These words take
// milliseconds; CTest stops a suite named *TimeBound after a bound of its
// own (tests/CMakeLists.txt), far below what quadratic time would take.
TEST(ChangeTimeBound, EllipsisAfterTheFocusOnAMillionLetters) {
  const StringClassList classes;
  const ChangeList list = changes_of({"'a' 'e' / _ ... z"}, classes);
  ChangeScratch scratch;
  const std::size_t n = 1'000'000;
  std::string text = std::string(n - 1, 'a') + "z";
  apply_changes(text, list, scratch, nullptr);
  EXPECT_EQ(text, std::string(n - 1, 'e') + "z");
  text = std::string(n, 'a');  // no z: nothing changes
  apply_changes(text, list, scratch, nullptr);
  EXPECT_EQ(text, std::string(n, 'a'));
}

TEST(ChangeTimeBound, InsertionAfterNegatedEllipsesOnAMillionLetters) {
  const StringClassList classes;
  const ChangeList list = changes_of({"'' 'x' / z ... ~q ... ~r ... _"}, classes);
  ChangeScratch scratch;
  const std::size_t n = 1'000'000;
  std::string text(n, 'a');  // no z: every focus fails, and only at the far end
  apply_changes(text, list, scratch, nullptr, 2 * n);
  EXPECT_EQ(text, std::string(n, 'a'));
  // After a z and two more letters every focus fits, the x's written so far
  // included: "zaa" then an x before each further letter and at the end.
  text = "z" + std::string(n, 'a');
  apply_changes(text, list, scratch, nullptr, 2 * (n + 1));
  std::string expected = "zaa";
  for (std::size_t i = 2; i < n; ++i) expected += "xa";
  expected += "x";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace varno
