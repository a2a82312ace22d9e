// A bounded cache of recognition results keyed by the analysis form, so that
// a word met again costs one hash lookup instead of a search.
//
// The cache holds a fixed number of entries in a ring of slots, evicted by
// the clock rule: the hand passes over slots used since it last came by
// (clearing their mark) and overwrites the first unused one. Results that are
// larger than MAX_ENTRY_BYTES are not kept, so the memory stays bounded by the
// capacity whatever the words. A slot keeps its strings' storage when it is
// overwritten, so a warm cache allocates little.
//
// The cache knows nothing of messages: the caller stores only the results of
// calls that wrote nothing, and uses the cache only when the trace is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recognizer/recognition_result.h"

namespace varno {

// The number of entries the program's word loop uses.
inline constexpr std::size_t RESULT_CACHE_ENTRIES = 32768;

class ResultCache {
 public:
  // Room for `capacity` entries; 0 makes a cache that never holds anything.
  explicit ResultCache(std::size_t capacity);

  // The results filed under `form`, or nullptr. The pointer is valid until
  // the next store.
  const RecognitionResults* find(std::string_view form);

  // Files a copy of `results` under `form`, which must not be filed yet;
  // evicts an entry when the cache is full. Too large results are not filed.
  void store(std::string_view form, const RecognitionResults& results);

  std::size_t size() const { return used_; }
  std::size_t hits() const { return hits_; }

  // Form plus strings of the results; larger entries are not kept.
  static constexpr std::size_t MAX_ENTRY_BYTES = 256;

 private:
  static constexpr std::uint32_t EMPTY = UINT32_MAX;

  struct Slot {
    std::string form;
    RecognitionResults results;
    std::size_t hash = 0;
    bool filled = false;
    bool used = false;  // found since the clock hand last passed
  };

  // The index position holding `form`, or the empty position where it would go.
  std::size_t position_of(std::string_view form, std::size_t hash) const;
  void erase_position(std::size_t position);

  std::vector<Slot> slots_;
  // Open addressing with linear probing: slot numbers, EMPTY for none.
  std::vector<std::uint32_t> index_;
  std::size_t mask_ = 0;
  std::size_t hand_ = 0;
  std::size_t used_ = 0;
  std::size_t hits_ = 0;
};

}  // namespace varno
