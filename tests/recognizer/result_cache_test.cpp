#include "recognizer/result_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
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

// Hashes that make forms collide: every form alike, and a few homes near
// the end of the index so that probe runs wrap around to its start.
std::uint64_t same_hash(std::string_view) { return 7; }
std::uint64_t few_hashes(std::string_view form) {
  return form.empty() ? 0 : 0xffffffffu - static_cast<unsigned char>(form.back()) % 3;
}

// With colliding hashes the forms themselves tell entries apart, a form
// that begins another included; evictions through the shared probe run
// keep every other entry reachable. Checked against a model of what was
// filed last for each form.
TEST(ResultCache, CollidingFormsKeepTheirOwnResults) {
  for (const ResultCache::Hash hash : {&same_hash, &few_hashes}) {
    ResultCache cache(8, AT_ONCE, hash);
    std::mt19937 random(5);
    std::map<std::string, int> version;  // bumped at every store of the form
    const auto results_of = [&](const std::string& form) {
      return RecognitionResults{{form + "+" + std::to_string(version[form]), form}};
    };
    for (int i = 0; i < 5000; ++i) {
      // "w1", "w11", "w111", ...: each form a prefix of the next.
      const std::string form(1 + random() % 12, 'w');
      const std::string other = "w" + std::string(random() % 4, '1') + std::to_string(random() % 3);
      for (const std::string& f : {form, other}) {
        if (const auto results = found(cache, f)) {
          ASSERT_EQ(*results, results_of(f)) << f;
          continue;
        }
        ++version[f];
        cache.store(f, results_of(f));
        ASSERT_TRUE(found(cache, f)) << f;
      }
      ASSERT_LE(cache.size(), 8u);
    }
    std::size_t held = 0;
    for (const auto& [form, _] : version) {
      const auto results = found(cache, form);
      if (!results) continue;
      ++held;
      EXPECT_EQ(*results, results_of(form)) << form;
    }
    EXPECT_EQ(held, cache.size());
    EXPECT_EQ(held, 8u);
  }
}

// Entries of every size around what a slot holds itself, one slot going
// from long entries to short ones and back: each reads back whole, and a
// long entry's storage is given up when a short one takes its slot.
TEST(ResultCache, EntriesOnBothSidesOfTheSlotSizeReadBack) {
  ResultCache cache(1, AT_ONCE);
  const auto sized = [](std::size_t strings, char c) {
    return RecognitionResults{{std::string(strings / 2, c), std::string(strings - strings / 2, c)}};
  };
  for (std::size_t strings = 0; strings <= 200; ++strings) {
    for (const std::string& form : {std::string("f"), "f" + std::to_string(strings)}) {
      const RecognitionResults results = sized(strings, static_cast<char>('a' + strings % 26));
      cache.store(form, results);
      const auto back = found(cache, form);
      ASSERT_TRUE(back) << strings;
      EXPECT_EQ(*back, results) << strings;
      cache.store("s", results_for("s"));
      EXPECT_EQ(cache.bytes(), 0u) << strings;
      ASSERT_TRUE(found(cache, "s"));
      EXPECT_EQ(*found(cache, "s"), results_for("s"));
      EXPECT_FALSE(found(cache, form));
    }
  }
  cache.store("long", sized(200, 'x'));
  EXPECT_GT(cache.bytes(), 0u);
  ASSERT_TRUE(found(cache, "long"));
  EXPECT_EQ(*found(cache, "long"), sized(200, 'x'));
}

// The hash gives equal forms equal values, and its low and high bits both
// tell apart forms that differ in one byte or only in length.
TEST(FormHash, SpreadsShortFormsOverLowAndHighBits) {
  EXPECT_EQ(form_hash(std::string("kelu")), form_hash("kelu"));
  // Forms of 0 to 20 bytes that differ from a run of one letter in one
  // byte, or only in their length.
  std::set<std::string> forms;
  for (std::size_t length = 0; length <= 20; ++length) {
    for (int c = 0; c < 256; ++c) {
      std::string form(length, 'a');
      if (length > 0) form[(c * 7) % length] = static_cast<char>(c);
      forms.insert(form);
    }
  }
  std::set<std::uint64_t> low;
  std::set<std::uint64_t> high;
  for (const std::string& form : forms) {
    const std::uint64_t h = form_hash(form);
    low.insert(h & 0xffff);
    high.insert(h >> 48);
  }
  // About 5,100 forms in 65,536 values: a good hash leaves few sharing one.
  EXPECT_GT(low.size(), forms.size() * 9 / 10);
  EXPECT_GT(high.size(), forms.size() * 9 / 10);
}

}  // namespace
}  // namespace varno
