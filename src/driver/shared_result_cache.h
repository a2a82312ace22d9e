// A result cache that the workers of one run share, so that a word the text
// repeats is searched about once for the whole run rather than once a
// worker.
//
// An entry, once filed, is never changed nor evicted, so a look-up takes no
// lock and writes nothing: the workers read the table side by side without
// moving its cache lines between them. A worker builds an entry whole in
// memory of its own (blocks it takes from the cache, which owns them to
// the end) and then claims an empty slot of the open-addressed table with
// one compare-and-swap, which publishes it; of two workers filing one form
// at once the first keeps the slot. Filing stops at the capacity, or once
// the entries hold AVERAGE_ENTRY_BYTES for every entry of it, which bounds
// the memory. Since the table keeps what it files to the end, it
// files every word only while half of it is free, and after that a word at
// its second sighting by one worker (each worker's table of hash tags
// remembers the words it offered once, so that the words met once write
// nothing that others read; a tag that collides or is lost only files a
// word early or late: no result changes).
//
// Like ResultCache, it knows nothing of messages: the workers store only
// the results of searches that wrote nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "recognizer/recognition_result.h"
#include "recognizer/result_cache.h"

namespace varno {

// On a cache line of its own: every look-up reads its first line.
class alignas(64) SharedResultCache {
 public:
  // Room for about `capacity` entries in all, and their bytes' budget; 0
  // files nothing.
  explicit SharedResultCache(std::size_t capacity);
  SharedResultCache(const SharedResultCache&) = delete;
  SharedResultCache& operator=(const SharedResultCache&) = delete;

  // The hash that find and store take, worked out once a word.
  static std::size_t hash_of(std::string_view form);

  // When `form` (whose hash is `hash`) is filed: replaces the contents of
  // `results` with its results, in their order, and returns true.
  // Otherwise returns false and leaves `results` alone.
  bool find(std::string_view form, std::size_t hash, RecognitionResults& results) const;

  // Hints that find will soon be asked for the form with this hash, so
  // that the memory it reads is on its way meanwhile: the table's slot a
  // while ahead, then the entry the slot points to (for the slot's first
  // form) once the slot is likely in the cache. Neither changes anything.
  void prefetch_slot(std::size_t hash) const;
  void prefetch_entry(std::size_t hash) const;

  // One worker's way of filing: it makes the entries in blocks of its
  // own, so that filing seldom allocates and never writes memory that
  // another worker writes. One thread at a time uses a Filer; the entries
  // belong to the cache.
  class Filer {
   public:
    explicit Filer(SharedResultCache& cache);

    // Files a copy of `results` under `form` unless it is filed already
    // (by another worker meanwhile), the cache or its budget is full, the
    // entry is too large, or the form is not admitted yet (see above).
    void store(std::string_view form, std::size_t hash, const RecognitionResults& results);

   private:
    SharedResultCache& cache_;
    SightingTags seen_;
    std::byte* at_ = nullptr;  // the free part of this filer's block
    std::size_t left_ = 0;
  };

  // The number of entries filed, and the bytes of their strings.
  std::size_t size() const { return filed_.load(std::memory_order_relaxed); }
  std::size_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
  std::size_t budget() const { return budget_; }

  // As in the one-thread loop's cache: the whole entry (the form and the
  // strings of the results with two length bytes each), and the budget
  // for each entry of the capacity.
  static constexpr std::size_t MAX_ENTRY_BYTES = ResultCache::MAX_ENTRY_BYTES;
  static constexpr std::size_t AVERAGE_ENTRY_BYTES = ResultCache::AVERAGE_ENTRY_BYTES;

 private:
  // An entry's head; its bytes follow it: the form, then each result's
  // lexical form and gloss, each led by its length in two bytes (low
  // first).
  struct Entry {
    std::size_t hash;
    std::uint16_t form_length;
    std::uint16_t result_count;
    std::string_view bytes(std::size_t length) const {
      return std::string_view(reinterpret_cast<const char*>(this + 1), length);
    }
  };
  static constexpr std::size_t BLOCK_BYTES = 64 * 1024;

  // A new block of BLOCK_BYTES for a filer.
  std::byte* new_block();

  std::size_t capacity_;
  std::size_t budget_;
  std::size_t mask_;
  std::unique_ptr<std::atomic<const Entry*>[]> slots_;
  alignas(64) std::mutex blocks_mutex_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  // Written at every filing: kept off the line that every look-up reads.
  alignas(64) std::atomic<std::size_t> filed_{0};
  std::atomic<std::size_t> bytes_{0};
};

}  // namespace varno
