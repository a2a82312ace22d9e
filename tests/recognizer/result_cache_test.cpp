#include "recognizer/result_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace varno {
namespace {

RecognitionResults results_for(const std::string& form) {
  return {{form + "+lex", form + "+GLOSS"}, {form, form}};
}

TEST(ResultCache, FindsWhatWasStoredAndNothingElse) {
  ResultCache cache(4);
  EXPECT_EQ(cache.find("kelu"), nullptr);
  cache.store("kelu", results_for("kelu"));
  cache.store("zorba", {});  // a word without analysis is worth keeping too
  ASSERT_NE(cache.find("kelu"), nullptr);
  EXPECT_EQ(*cache.find("kelu"), results_for("kelu"));
  ASSERT_NE(cache.find("zorba"), nullptr);
  EXPECT_TRUE(cache.find("zorba")->empty());
  EXPECT_EQ(cache.find("kel"), nullptr);
  EXPECT_EQ(cache.find("kelux"), nullptr);
  EXPECT_EQ(cache.hits(), 4u);
}

TEST(ResultCache, CapacityZeroHoldsNothing) {
  ResultCache cache(0);
  cache.store("kelu", results_for("kelu"));
  EXPECT_EQ(cache.find("kelu"), nullptr);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(ResultCache, KeepsNoEntryLargerThanTheLimit) {
  ResultCache cache(4);
  const std::string form(ResultCache::MAX_ENTRY_BYTES / 2, 'a');
  cache.store(form, {{form, "G"}});  // one byte over
  EXPECT_EQ(cache.find(form), nullptr);
  const std::string fits(ResultCache::MAX_ENTRY_BYTES / 2 - 1, 'b');
  cache.store(fits, {{fits, "GG"}});
  EXPECT_NE(cache.find(fits), nullptr);
}

TEST(ResultCache, EvictsTheFirstEntryNotUsedSinceTheHandPassed) {
  ResultCache cache(2);
  cache.store("a", results_for("a"));
  cache.store("b", results_for("b"));
  ASSERT_NE(cache.find("a"), nullptr);  // "a" gets a second round
  cache.store("c", results_for("c"));   // so "b" goes
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_NE(cache.find("c"), nullptr);
  cache.store("d", results_for("d"));   // the hand cleared "a"'s mark in passing
  EXPECT_EQ(cache.find("a"), nullptr);
  EXPECT_NE(cache.find("c"), nullptr);
  EXPECT_NE(cache.find("d"), nullptr);
  EXPECT_EQ(cache.size(), 2u);
}

// Many evictions through a small index: every form found must carry its own
// results, and what is held never exceeds the capacity.
TEST(ResultCache, ChurnNeverMixesEntriesUp) {
  ResultCache cache(8);
  std::mt19937 random(9);
  std::map<std::string, bool> stored;
  for (int i = 0; i < 20000; ++i) {
    const std::string form = "w" + std::to_string(random() % 40);
    const RecognitionResults* found = cache.find(form);
    if (found) {
      EXPECT_EQ(*found, results_for(form)) << form;
      continue;
    }
    cache.store(form, results_for(form));
    stored[form] = true;
    ASSERT_NE(cache.find(form), nullptr) << form;
  }
  EXPECT_EQ(cache.size(), 8u);
  EXPECT_EQ(stored.size(), 40u);
  std::size_t held = 0;
  for (const auto& [form, _] : stored) held += cache.find(form) != nullptr;
  EXPECT_EQ(held, 8u);
}

}  // namespace
}  // namespace varno
