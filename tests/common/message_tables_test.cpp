// Walks every table of numbered messages: each family's numbers are unique,
// ascending and within its own hundred, and every text uses only the
// conversions the printer is given arguments for.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "lexicon/lexicon_messages.h"
#include "recognizer/recognizer_messages.h"
#include "rules/rule_messages.h"

namespace varno {
namespace {

struct Family {
  const char* name;
  std::span<const MessageDef> rows;
  int first;  // the family's hundred
};

const Family FAMILIES[] = {
    {"rules", RULE_MESSAGES, 200},
    {"lexicon", LEXICON_MESSAGES, 300},
    {"recognizer", RECOGNIZER_MESSAGES, 800},
    {"shared services", COMMON_MESSAGES, 900},
};

// The conversions of `text` in order ("dcs" for "%d, %c and %s"), or "?"
// at a conversion the printer does not take.
std::string conversions(std::string_view text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    const char c = i + 1 < text.size() ? text[++i] : '\0';
    found += std::string_view("dcs").find(c) != std::string_view::npos && c != '\0' ? c : '?';
  }
  return found;
}

TEST(MessageTables, NumbersAscendWithinTheirFamilyAndConversionsArePrintable) {
  for (const Family& family : FAMILIES) {
    SCOPED_TRACE(family.name);
    ASSERT_FALSE(family.rows.empty());
    int previous = family.first - 1;
    for (const MessageDef& def : family.rows) {
      SCOPED_TRACE(def.number);
      EXPECT_GT(def.number, previous);
      EXPECT_LT(def.number, family.first + 100);
      previous = def.number;
      ASSERT_NE(def.text, nullptr);
      EXPECT_FALSE(std::string_view(def.text).empty());
      EXPECT_EQ(conversions(def.text).find('?'), std::string::npos) << def.text;
    }
  }
}

// The printer takes only what it formats.
static_assert(MessageArgument<int> && MessageArgument<char> && MessageArgument<const char*>);
static_assert(!MessageArgument<std::string> && !MessageArgument<std::size_t> &&
              !MessageArgument<long> && !MessageArgument<std::string_view>);

// A row is found by its number while compiling.
static_assert(rule_message(244).number == 244);
static_assert(lexicon_message(300).number == 300);
static_assert(recognizer_message(805).number == 805);
static_assert(common_message(900).number == 900);

}  // namespace
}  // namespace varno
