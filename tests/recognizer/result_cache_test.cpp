#include "recognizer/result_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

namespace varno {
namespace {

// The tests of what the cache holds file a word at its first offer.
constexpr ResultCache::Admission AT_ONCE = ResultCache::Admission::FIRST_SIGHTING;

RecognitionResults results_for(const std::string& form) {
  return {{form + "+lex", form + "+GLOSS"}, {form, form}};
}

// What the cache gives for `form`, or nothing.
std::optional<RecognitionResults> found(ResultCache& cache, std::string_view form) {
  // Leftovers of an earlier word must not survive a hit.
  RecognitionResults results = {{"stale", "STALE"}, {"stale", "STALE"}, {"x", "X"}};
  if (!cache.find(form, results)) return std::nullopt;
  return results;
}

TEST(ResultCache, FindsWhatWasStoredAndNothingElse) {
  ResultCache cache(4, AT_ONCE);
  EXPECT_FALSE(found(cache, "kelu"));
  cache.store("kelu", results_for("kelu"));
  cache.store("zorba", {});  // a word without analysis is worth keeping too
  ASSERT_TRUE(found(cache, "kelu"));
  EXPECT_EQ(*found(cache, "kelu"), results_for("kelu"));
  ASSERT_TRUE(found(cache, "zorba"));
  EXPECT_TRUE(found(cache, "zorba")->empty());
  EXPECT_FALSE(found(cache, "kel"));
  EXPECT_FALSE(found(cache, "kelux"));
  EXPECT_EQ(cache.hits(), 4u);
}

TEST(ResultCache, CapacityZeroHoldsNothing) {
  ResultCache cache(0, AT_ONCE);
  cache.store("kelu", results_for("kelu"));
  EXPECT_FALSE(found(cache, "kelu"));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(ResultCache, KeepsNoEntryLargerThanTheLimit) {
  ResultCache cache(4, AT_ONCE);
  // The form, both strings and two length bytes for each string.
  const std::string form(ResultCache::MAX_ENTRY_BYTES / 2 - 2, 'a');
  cache.store(form, {{form, "G"}});  // one byte over
  EXPECT_FALSE(found(cache, form));
  cache.store(form, {{form, ""}});  // just fits
  EXPECT_TRUE(found(cache, form));
  // Lengths above 127 and above 255 read back as lengths, not as negative
  // or cut bytes.
  const std::string longest(ResultCache::MAX_ENTRY_BYTES - 5, 'c');
  cache.store("c", {{longest, ""}});
  ASSERT_TRUE(found(cache, "c"));
  EXPECT_EQ(*found(cache, "c"), (RecognitionResults{{longest, ""}}));
  const RecognitionResults middling = {{std::string(200, 'm'), std::string(300, 'M')}};
  cache.store("m", middling);
  ASSERT_TRUE(found(cache, "m"));
  EXPECT_EQ(*found(cache, "m"), middling);
}

// Long entries fill the storage budget before the slots: the clock then
// evicts more entries, and what stays still carries its own results.
TEST(ResultCache, KeepsItsStorageWithinTheBudget) {
  ResultCache cache(64, AT_ONCE);
  const auto long_results = [](int i) {
    return RecognitionResults{{std::string(900, static_cast<char>('a' + i % 26)), "G"},
                              {"x", std::string(900, static_cast<char>('A' + i % 26))}};
  };
  for (int i = 0; i < 200; ++i) {
    const std::string form = "w" + std::to_string(i);
    cache.store(form, long_results(i));
    ASSERT_LE(cache.bytes(), cache.budget()) << form;
    ASSERT_TRUE(found(cache, form)) << form;
  }
  EXPECT_LT(cache.size(), 64u);
  std::size_t held = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string form = "w" + std::to_string(i);
    const auto results = found(cache, form);
    if (!results) continue;
    ++held;
    EXPECT_EQ(*results, long_results(i)) << form;
  }
  EXPECT_EQ(held, cache.size());
  EXPECT_GT(held, 8u);
}

TEST(ResultCache, EvictsTheFirstEntryNotUsedSinceTheHandPassed) {
  ResultCache cache(2, AT_ONCE);
  cache.store("a", results_for("a"));
  cache.store("b", results_for("b"));
  ASSERT_TRUE(found(cache, "a"));      // "a" gets a second round
  cache.store("c", results_for("c"));  // so "b" goes
  EXPECT_FALSE(found(cache, "b"));
  EXPECT_TRUE(found(cache, "c"));
  cache.store("d", results_for("d"));  // the hand cleared "a"'s mark in passing
  EXPECT_FALSE(found(cache, "a"));
  EXPECT_TRUE(found(cache, "c"));
  EXPECT_TRUE(found(cache, "d"));
  EXPECT_EQ(cache.size(), 2u);
}

TEST(ResultCache, AFullCacheFilesAWordOnlyOnItsSecondSighting) {
  ResultCache cache(2);
  cache.store("a", results_for("a"));  // free slots take every word
  cache.store("b", results_for("b"));
  ASSERT_TRUE(found(cache, "a"));
  ASSERT_TRUE(found(cache, "b"));
  cache.store("kelu", results_for("kelu"));
  cache.store("zorba", results_for("zorba"));
  EXPECT_FALSE(found(cache, "kelu"));
  EXPECT_FALSE(found(cache, "zorba"));
  EXPECT_TRUE(found(cache, "a"));
  cache.store("kelu", results_for("kelu"));
  ASSERT_TRUE(found(cache, "kelu"));
  EXPECT_EQ(*found(cache, "kelu"), results_for("kelu"));
  EXPECT_EQ(cache.size(), 2u);
}

// Many evictions through a small index: every form found must carry its own
// results, and what is held never exceeds the capacity.
TEST(ResultCache, ChurnNeverMixesEntriesUp) {
  ResultCache cache(8, AT_ONCE);
  std::mt19937 random(9);
  std::map<std::string, bool> stored;
  for (int i = 0; i < 20000; ++i) {
    const std::string form = "w" + std::to_string(random() % 40);
    if (const auto results = found(cache, form)) {
      EXPECT_EQ(*results, results_for(form)) << form;
      continue;
    }
    cache.store(form, results_for(form));
    stored[form] = true;
    ASSERT_TRUE(found(cache, form)) << form;
  }
  EXPECT_EQ(cache.size(), 8u);
  EXPECT_EQ(stored.size(), 40u);
  std::size_t held = 0;
  for (const auto& [form, _] : stored) held += found(cache, form).has_value();
  EXPECT_EQ(held, 8u);
}

}  // namespace
}  // namespace varno
