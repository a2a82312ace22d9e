// Cross-checks the environment matcher and apply_changes against a plain
// reference written from the matching rules as they read: it recurses on
// the items and cuts the context as it goes, with no table, so it is slow
// (exponential at worst) but easy to check by eye. Random constraints and
// texts over a small alphabet are matched one focus at a time and in whole
// passes of a change over a text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change.h"
#include "changes/environment.h"
#include "support/capture.h"

namespace varno {
namespace {

// --- The reference -------------------------------------------------------

bool near_end_has(std::string_view context, std::string_view s, bool left) {
  return left ? context.ends_with(s) : context.starts_with(s);
}

std::string_view drop_near(std::string_view context, std::size_t n, bool left) {
  return left ? context.substr(0, context.size() - n) : context.substr(n);
}

bool reference_side(std::string_view context, const std::vector<EnvironmentItem>& items,
                    std::size_t i, bool left);

// The item took n characters at the near end (0: it did not match there).
bool reference_continue(std::string_view context, const std::vector<EnvironmentItem>& items,
                        std::size_t i, bool left, std::size_t n) {
  const bool negated = items[i].flags & ITEM_NOT;
  if ((n > 0 && !negated) || (n == 0 && negated)) {
    return reference_side(drop_near(context, n > 0 ? n : 1, left), items, i + 1, left);
  }
  return (items[i].flags & ITEM_OPTIONAL) && reference_side(context, items, i + 1, left);
}

bool reference_side(std::string_view context, const std::vector<EnvironmentItem>& items,
                    std::size_t i, bool left) {
  if (i == items.size()) return true;
  const EnvironmentItem& item = items[i];
  const bool negated = item.flags & ITEM_NOT;
  if (context.empty()) {
    if (item.boundary) return !negated;
    if ((item.flags & ITEM_OPTIONAL) && reference_side(context, items, i + 1, left)) return true;
    return negated && i + 1 == items.size();
  }
  if (item.boundary) return negated || (item.flags & ITEM_ELLIPSIS);
  if (item.flags & ITEM_CLASS) {
    bool some_member_ended = false;
    for (const std::string& member : item.string_class->members) {
      if (!near_end_has(context, member, left)) continue;
      some_member_ended = true;
      if (reference_continue(context, items, i, left, member.size())) return true;
    }
    return !some_member_ended && reference_continue(context, items, i, left, 0);
  }
  for (;;) {
    const std::size_t n = near_end_has(context, item.text, left) ? item.text.size() : 0;
    if (reference_continue(context, items, i, left, n)) return true;
    if (!(item.flags & ITEM_ELLIPSIS)) return false;
    context = drop_near(context, 1, left);
    if (context.empty()) return reference_side(context, items, i, left);
  }
}

bool reference_match(std::string_view left, std::string_view right, const EnvironmentList& list) {
  if (list.empty()) return true;
  for (const Environment& env : list) {
    const bool fits =
        reference_side(left, env.left, 0, true) && reference_side(right, env.right, 0, false);
    if (fits != env.negated) return true;
  }
  return false;
}

// One change over `in`, as the change rules read (no length limit).
std::string reference_apply(const std::string& in, const Change& change) {
  std::string out;
  if (change.match.empty()) {
    for (std::size_t i = 0; i <= in.size(); ++i) {
      if (reference_match(out, std::string_view(in).substr(i), change.environments)) {
        out += change.replacement;
      }
      if (i < in.size()) out += in[i];
    }
    return out;
  }
  std::size_t pos = 0;
  for (std::size_t hit; (hit = in.find(change.match, pos)) != std::string::npos;) {
    out += in.substr(pos, hit - pos);
    const std::string_view after = std::string_view(in).substr(hit + change.match.size());
    if (reference_match(out, after, change.environments)) {
      out += change.replacement;
      pos = hit + change.match.size();
    } else {
      out += in[hit];
      pos = hit + 1;
    }
  }
  return out + in.substr(pos);
}

// --- Random constraints and texts -----------------------------------------

class EnvironmentReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CapturedStream out;
    // Members that overlap, so that a class item has several ways to end.
    define_string_class("V a ab", classes_, out.get());
    define_string_class("W b c bc cb", classes_, out.get());
  }

  std::string random_text(std::size_t max_length) {
    std::string text(random_() % (max_length + 1), 'a');
    for (char& c : text) c = "abc"[random_() % 3];
    return text;
  }

  // An environment text of one to three constraints; some fail to parse
  // or draw warnings, which the caller passes over.
  std::string random_environment() {
    static const char* const TOKENS[] = {"a", "b", "ab", "ca",  "[V]",  "[W]",   "~",    "...",
                                         "(", ")", "#",  "(a)", "(~b)", "([W])", "~[V]", "..."};
    std::string text;
    const int constraints = 1 + static_cast<int>(random_() % 3);
    for (int c = 0; c < constraints; ++c) {
      text += "/";
      const int left = static_cast<int>(random_() % 4);
      for (int i = 0; i < left; ++i) text += std::string(" ") + TOKENS[random_() % 16];
      text += random_() % 5 == 0 ? " ~_" : " _";
      const int right = static_cast<int>(random_() % 4);
      for (int i = 0; i < right; ++i) text += std::string(" ") + TOKENS[random_() % 16];
      text += " ";
    }
    return text;
  }

  EnvironmentList parse(const std::string& text) {
    testing::CapturedStream out;
    return parse_environments(text, classes_, out.get());
  }

  StringClassList classes_;
  std::mt19937 random_{20261224};
};

TEST_F(EnvironmentReferenceTest, RandomConstraintsAtEveryFocus) {
  int constraints_tried = 0;
  int satisfied = 0;
  int tests = 0;
  EnvironmentMatcher matcher;
  for (int round = 0; round < 10000; ++round) {
    const std::string env_text = random_environment();
    const EnvironmentList list = parse(env_text);
    if (list.empty()) continue;
    ++constraints_tried;
    for (int t = 0; t < 6; ++t) {
      const std::string text = random_text(9);
      // A pass over the text: the left context grows one letter a focus.
      matcher.start(list, text);
      for (std::size_t at = 0; at <= text.size(); ++at) {
        const std::string_view left = std::string_view(text).substr(0, at);
        const std::string_view right = std::string_view(text).substr(at);
        const bool expected = reference_match(left, right, list);
        SCOPED_TRACE(env_text + " at " + std::string(left) + "_" + std::string(right));
        ASSERT_EQ(matcher.matches(left, at), expected);
        ASSERT_EQ(environments_match(left, right, list), expected);
        satisfied += expected;
        ++tests;
      }
    }
  }
  // The random constraints are neither all rejected nor trivially decided.
  EXPECT_GT(constraints_tried, 3000);
  EXPECT_GT(satisfied, tests / 10);
  EXPECT_LT(satisfied, tests * 9 / 10);
}

TEST_F(EnvironmentReferenceTest, RandomChangesOverRandomTexts) {
  static const char* const MATCHES[] = {"", "a", "b", "ab", "aa"};
  static const char* const REPLACEMENTS[] = {"", "b", "x", "aa", "ba"};
  ChangeScratch scratch;
  int changed = 0;
  int tried = 0;
  for (int round = 0; round < 10000; ++round) {
    const std::string definition = std::string("'") + MATCHES[random_() % 5] + "' '" +
                                   REPLACEMENTS[random_() % 5] + "' " + random_environment();
    testing::CapturedStream out;
    const std::optional<Change> change = parse_change(definition, classes_, out.get());
    if (!change) continue;
    for (int t = 0; t < 4; ++t) {
      const std::string text = random_text(12);
      std::string result = text;
      apply_changes(result, {*change}, scratch, nullptr);
      SCOPED_TRACE(definition + " on " + text);
      ASSERT_EQ(result, reference_apply(text, *change));
      changed += result != text;
      ++tried;
    }
  }
  EXPECT_GT(tried, 10000);
  EXPECT_GT(changed, tried / 10);
}

// A side of many items is filled column by column; it must decide as the
// plain rules do. Each side is built with a context that fits it, and the
// context is then spoilt at one place.
TEST_F(EnvironmentReferenceTest, SidesOfManyItems) {
  EnvironmentMatcher matcher;
  int satisfied = 0;
  for (int round = 0; round < 20; ++round) {
    std::string env_text = "/ _";
    std::string fitting;  // read outward from the focus
    int ellipses = 0;     // few, or the reference takes exponential time
    for (int i = 0; i < 300; ++i) {
      const unsigned kind = random_() % 5;
      switch (kind == 4 && ++ellipses > 2 ? 0 : kind) {
        case 0:
          env_text += " a";
          fitting += "a";
          break;
        case 1:
          env_text += " ~b";
          fitting += "a";
          break;  // a c would end a skipped (c)
        case 2:
          env_text += " (c)";
          if (random_() % 2) fitting += "c";
          break;
        case 3:
          env_text += " [W]";
          fitting += random_() % 2 ? "bc" : "b";
          break;
        default:
          env_text += " ... a";
          fitting += std::string(random_() % 3, 'b') + "a";
          break;
      }
    }
    const EnvironmentList right_side = parse(env_text);
    ASSERT_EQ(right_side.size(), 1u) << env_text;
    ASSERT_EQ(right_side[0].right.size(), 300u);
    std::string spoilt = fitting;
    spoilt[random_() % spoilt.size()] = "abc"[random_() % 3];
    for (const std::string& text : {fitting, spoilt, fitting + "abc", fitting.substr(1)}) {
      const bool expected = reference_match("", text, right_side);
      matcher.start(right_side, text);
      ASSERT_EQ(matcher.matches("", 0), expected) << env_text << " before " << text;
      satisfied += expected;
    }
  }
  EXPECT_GE(satisfied, 20);  // at least every fitting context
}

// --- UTF-8: the same decisions under a mapping to multi-byte letters ------

// Each letter of the random texts and constraints as a character of two,
// three or four bytes; the mapped constraints read as UTF-8 must decide
// every mapped focus, and make every mapped change, as the 8-bit ones do.
std::string to_utf8(std::string_view text) {
  // ä, €, a Deseret letter and ж.
  static constexpr std::string_view LETTERS = "abcx";
  static constexpr std::string_view MAPPED[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x90\x90\xB7",
                                                "\xD0\xB6"};
  std::string mapped;
  for (const char c : text) {
    const std::size_t i = LETTERS.find(c);
    if (i == std::string_view::npos) {
      mapped += c;
    } else {
      mapped += MAPPED[i];
    }
  }
  return mapped;
}

class Utf8ReferenceTest : public EnvironmentReferenceTest {
 protected:
  void SetUp() override {
    EnvironmentReferenceTest::SetUp();
    testing::CapturedStream out;
    define_string_class(to_utf8("V a ab"), utf8_classes_, out.get());
    define_string_class(to_utf8("W b c bc cb"), utf8_classes_, out.get());
  }
  StringClassList utf8_classes_;
};

TEST_F(Utf8ReferenceTest, MappedConstraintsAtEveryFocus) {
  EnvironmentMatcher matcher;
  int tests = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string env_text = random_environment();
    const EnvironmentList list = parse(env_text);
    if (list.empty()) continue;
    testing::CapturedStream out;
    const EnvironmentList mapped =
        parse_environments(to_utf8(env_text), utf8_classes_, out.get(), Encoding::UTF8);
    ASSERT_EQ(mapped.size(), list.size()) << env_text;
    for (int t = 0; t < 4; ++t) {
      const std::string text = random_text(9);
      const std::string utf8_text = to_utf8(text);
      matcher.start(mapped, utf8_text, Encoding::UTF8);
      for (std::size_t at = 0; at <= text.size(); ++at) {
        const std::size_t utf8_at = to_utf8(text.substr(0, at)).size();
        const std::string_view left = std::string_view(utf8_text).substr(0, utf8_at);
        const bool expected =
            environments_match(text.substr(0, at), std::string_view(text).substr(at), list);
        SCOPED_TRACE(env_text + " at " + text.substr(0, at) + "_" + text.substr(at));
        ASSERT_EQ(matcher.matches(left, utf8_at), expected);
        ASSERT_EQ(environments_match(left, std::string_view(utf8_text).substr(utf8_at), mapped,
                                     Encoding::UTF8),
                  expected);
        ++tests;
      }
    }
  }
  EXPECT_GT(tests, 10000);
}

TEST_F(Utf8ReferenceTest, MappedChangesOverMappedTexts) {
  static const char* const MATCHES[] = {"", "a", "b", "ab", "aa", "c"};
  static const char* const REPLACEMENTS[] = {"", "b", "x", "aa", "ca"};
  ChangeScratch scratch;
  int changed = 0;
  int tried = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::string definition = std::string("'") + MATCHES[random_() % 6] + "' '" +
                                   REPLACEMENTS[random_() % 5] + "' " + random_environment();
    testing::CapturedStream out;
    const std::optional<Change> change = parse_change(definition, classes_, out.get());
    if (!change) continue;
    const std::optional<Change> mapped =
        parse_change(to_utf8(definition), utf8_classes_, out.get(), Encoding::UTF8);
    ASSERT_TRUE(mapped.has_value()) << definition;
    for (int t = 0; t < 4; ++t) {
      const std::string text = random_text(12);
      std::string result = text;
      apply_changes(result, {*change}, scratch, nullptr);
      std::string utf8_result = to_utf8(text);
      apply_changes(utf8_result, {*mapped}, scratch, nullptr);
      SCOPED_TRACE(definition + " on " + text);
      ASSERT_EQ(utf8_result, to_utf8(result));
      changed += result != text;
      ++tried;
    }
  }
  EXPECT_GT(tried, 5000);
  EXPECT_GT(changed, tried / 10);
}

}  // namespace
}  // namespace varno
