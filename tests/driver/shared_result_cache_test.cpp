#include "driver/shared_result_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varno {
namespace {

RecognitionResults results_for(const std::string& form) {
  return {{form + "+lex", form + "+GLOSS"}, {form, form}};
}

// What the cache gives for `form`, or nothing.
std::optional<RecognitionResults> found(const SharedResultCache& cache, std::string_view form) {
  // Leftovers of an earlier word must not survive a hit.
  RecognitionResults results = {{"stale", "STALE"}, {"stale", "STALE"}, {"x", "X"}};
  if (!cache.find(form, SharedResultCache::hash_of(form), results)) return std::nullopt;
  return results;
}

void store(SharedResultCache::Filer& filer, const std::string& form,
           const RecognitionResults& results) {
  filer.store(form, SharedResultCache::hash_of(form), results);
}

TEST(SharedResultCache, FindsWhatWasStoredAndNothingElse) {
  SharedResultCache cache(8);
  SharedResultCache::Filer filer(cache);
  EXPECT_FALSE(found(cache, "kelu"));
  store(filer, "kelu", results_for("kelu"));
  store(filer, "zorba", {});  // a word without analysis is worth keeping too
  ASSERT_TRUE(found(cache, "kelu"));
  EXPECT_EQ(*found(cache, "kelu"), results_for("kelu"));
  ASSERT_TRUE(found(cache, "zorba"));
  EXPECT_TRUE(found(cache, "zorba")->empty());
  EXPECT_FALSE(found(cache, "kel"));
  EXPECT_FALSE(found(cache, "kelux"));
  // A second filing of a form keeps the first.
  store(filer, "kelu", results_for("other"));
  EXPECT_EQ(*found(cache, "kelu"), results_for("kelu"));
  EXPECT_EQ(cache.size(), 2u);
}

TEST(SharedResultCache, CapacityZeroHoldsNothing) {
  SharedResultCache cache(0);
  SharedResultCache::Filer filer(cache);
  store(filer, "kelu", results_for("kelu"));
  EXPECT_FALSE(found(cache, "kelu"));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(SharedResultCache, KeepsNoEntryLargerThanTheLimit) {
  SharedResultCache cache(64);
  SharedResultCache::Filer filer(cache);
  // The form, both strings and two length bytes for each string.
  const std::string form((SharedResultCache::MAX_ENTRY_BYTES - 6) / 2, 'a');
  store(filer, form, {{form, "GGG"}});  // one byte over
  EXPECT_FALSE(found(cache, form));
  store(filer, form, {{form, "GG"}});  // just fits
  EXPECT_EQ(found(cache, form), (RecognitionResults{{form, "GG"}}));
  // Lengths above 255 read back whole, not as their low byte.
  const std::string longest(300, 'c');
  store(filer, "c", {{longest, "G"}, {"", longest + "d"}});
  EXPECT_EQ(found(cache, "c"), (RecognitionResults{{longest, "G"}, {"", longest + "d"}}));
}

TEST(SharedResultCache, StopsFilingAtItsBudgetOfBytes) {
  SharedResultCache cache(4);  // a budget of four average entries
  SharedResultCache::Filer filer(cache);
  const std::string gloss(cache.budget() / 3 - 10, 'G');  // three entries fit, not four
  for (const char* form : {"a", "b", "c", "d"}) {
    store(filer, form, {{form, gloss}});
    store(filer, form, {{form, gloss}});  // a second sighting, were one wanted
  }
  EXPECT_TRUE(found(cache, "a"));
  EXPECT_TRUE(found(cache, "b"));
  EXPECT_TRUE(found(cache, "c"));
  EXPECT_FALSE(found(cache, "d"));
  EXPECT_LE(cache.bytes(), cache.budget());
  // A small entry still fits.
  store(filer, "e", {});
  store(filer, "e", {});
  EXPECT_TRUE(found(cache, "e"));
}

TEST(SharedResultCache, FilesEveryWordUntilHalfFullThenOnItsSecondSightingUpToTheCapacity) {
  SharedResultCache cache(4);
  SharedResultCache::Filer filer(cache);
  store(filer, "a", results_for("a"));
  store(filer, "b", results_for("b"));
  EXPECT_TRUE(found(cache, "a"));
  EXPECT_TRUE(found(cache, "b"));
  store(filer, "kelu", results_for("kelu"));
  EXPECT_FALSE(found(cache, "kelu"));
  store(filer, "kelu", results_for("kelu"));
  EXPECT_EQ(found(cache, "kelu"), results_for("kelu"));
  store(filer, "zorba", results_for("zorba"));
  store(filer, "zorba", results_for("zorba"));
  EXPECT_EQ(cache.size(), 4u);
  // Full: nothing more, however often offered; what is held stays.
  for (int i = 0; i < 3; ++i) store(filer, "pok", results_for("pok"));
  EXPECT_FALSE(found(cache, "pok"));
  EXPECT_EQ(cache.size(), 4u);
  for (const char* form : {"a", "b", "kelu", "zorba"})
    EXPECT_EQ(found(cache, form), results_for(form)) << form;
}

// An entry is made in the filer's block and taken only once filed: a form
// filed by another filer meanwhile must not leave a hole that the next
// entry of this filer reads wrongly.
TEST(SharedResultCache, AFormFiledTwiceKeepsTheFilersEntriesWhole) {
  SharedResultCache cache(64);
  SharedResultCache::Filer one(cache);
  SharedResultCache::Filer two(cache);
  store(one, "kelu", results_for("kelu"));
  store(two, "kelu", results_for("kelu"));
  store(two, "pok", results_for("pok"));
  store(one, "zorba", results_for("zorba"));
  for (const char* form : {"kelu", "pok", "zorba"})
    EXPECT_EQ(found(cache, form), results_for(form)) << form;
  EXPECT_EQ(cache.size(), 3u);
}

// Workers file and look up overlapping words at once, over many blocks of
// their filers: every form found carries its own results, and the cache
// never holds more than the capacity and the one entry each worker may
// file past it.
TEST(SharedResultCache, WorkersAtOnceNeverMixEntriesUp) {
  constexpr int WORKERS = 8;
  constexpr std::size_t CAPACITY = 3000;
  SharedResultCache cache(CAPACITY);
  std::vector<int> wrong(WORKERS, 0);
  std::vector<int> hits(WORKERS, 0);
  std::vector<std::thread> threads;
  for (int w = 0; w < WORKERS; ++w) {
    threads.emplace_back([&, w] {
      SharedResultCache::Filer filer(cache);
      RecognitionResults results;
      for (int i = 0; i < 20000; ++i) {
        // Each worker walks the words its own way, each word three times
        // in a row.
        const int word = (i / 3 * (2 * w + 1) + w) % 4000;
        const std::string form =
            "w" + std::to_string(word) + std::string(static_cast<std::size_t>(word % 4) * 10, 'x');
        const std::size_t hash = SharedResultCache::hash_of(form);
        if (cache.find(form, hash, results)) {
          ++hits[w];
          if (results != results_for(form)) ++wrong[w];
        } else {
          filer.store(form, hash, results_for(form));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int w = 0; w < WORKERS; ++w) {
    EXPECT_EQ(wrong[w], 0) << "worker " << w;
    EXPECT_GT(hits[w], 0) << "worker " << w;
  }
  EXPECT_GE(cache.size(), CAPACITY);
  EXPECT_LE(cache.size(), CAPACITY + WORKERS);
}

}  // namespace
}  // namespace varno
