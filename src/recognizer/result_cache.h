// A bounded cache of recognition results keyed by the analysis form, so that
// a word met again costs one hash lookup instead of a search.
//
// The cache holds at most a fixed number of entries in a ring of slots,
// evicted by the clock rule: the hand passes over slots used since it last
// came by (clearing their mark) and overwrites the first unused one. An
// entry is one string: the form, then each result's lexical form and gloss,
// each led by its length in two bytes; entries longer than MAX_ENTRY_BYTES
// are not kept, and while the entries' storage in all exceeds its budget
// (AVERAGE_ENTRY_BYTES an entry of the capacity, and room for two of the
// longest) the hand evicts more of them, releasing their storage, so the
// memory stays bounded by the capacity whatever the words. A slot keeps its
// string's storage when it is overwritten, so a warm cache allocates
// little.
//
// Most words of a text are met once, and filing each of them would cost
// more than the repeats save (and push the repeats out), so by default a
// full cache files a word only on its second sighting: a small table of
// hash tags remembers the words offered once. While slots are free every
// word is filed, as that evicts nothing. A tag that collides only files a
// word early, and a tag overwritten only files it late: no result changes.
//
// The cache knows nothing of messages: the caller stores only the results of
// calls that wrote nothing, and uses the cache only when the trace is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "recognizer/recognition_result.h"

namespace varno {

// The forms offered once, for a cache that admits a form at its second
// sighting: a 16-bit tag of the hash (never 0) at the position the hash
// picks. A tag that collides or is overwritten only admits a form early or
// late; no result changes.
class SightingTags {
 public:
  SightingTags() = default;
  // `positions`: a power of two.
  explicit SightingTags(std::size_t positions) : tags_(positions, 0), mask_(positions - 1) {}

  bool empty() const { return tags_.empty(); }
  // True when the form with this hash was offered before (or its tag
  // collides); otherwise notes it and returns false.
  bool seen_before(std::size_t hash) {
    // The tag takes the high bits, the position the low ones.
    const auto tag =
        static_cast<std::uint16_t>((hash >> (std::numeric_limits<std::size_t>::digits - 16)) | 1u);
    std::uint16_t& held = tags_[hash & mask_];
    if (held == tag) return true;
    held = tag;
    return false;
  }

 private:
  std::vector<std::uint16_t> tags_;
  std::size_t mask_ = 0;
};

// The number of entries the program's word loop uses.
inline constexpr std::size_t RESULT_CACHE_ENTRIES = 65536;

class ResultCache {
 public:
  // When store() files a word once the cache is full: on its second
  // sighting, or at once.
  enum class Admission : std::uint8_t { SECOND_SIGHTING, FIRST_SIGHTING };

  // Room for `capacity` entries; 0 makes a cache that never holds anything.
  explicit ResultCache(std::size_t capacity, Admission admission = Admission::SECOND_SIGHTING);

  // When `form` is filed: replaces the contents of `results` with its
  // results, in their order, and returns true. Otherwise returns false and
  // leaves `results` alone.
  bool find(std::string_view form, RecognitionResults& results);

  // Files a copy of `results` under `form`, which must not be filed yet;
  // evicts an entry when the cache is full. Too large entries are not
  // filed, nor, with SECOND_SIGHTING and no free slot, a form not offered
  // before.
  void store(std::string_view form, const RecognitionResults& results);

  std::size_t size() const { return used_; }
  std::size_t hits() const { return hits_; }
  // The storage the entries hold in all, and its bound.
  std::size_t bytes() const { return bytes_; }
  std::size_t budget() const { return budget_; }

  // The whole entry: the form and the strings of the results with two
  // length bytes each. A word of many analyses, whose search costs the
  // most, easily needs several hundred.
  static constexpr std::size_t MAX_ENTRY_BYTES = 4096;
  static constexpr std::size_t AVERAGE_ENTRY_BYTES = 256;

 private:
  static constexpr std::uint32_t EMPTY = UINT32_MAX;

  struct Slot {
    std::string entry;
    std::size_t hash = 0;
    std::uint16_t form_length = 0;
    std::uint16_t result_count = 0;
    bool filled = false;
    bool used = false;  // found since the clock hand last passed
    std::string_view form() const { return std::string_view(entry.data(), form_length); }
  };

  // The index position holding `form`, or the empty position where it would go.
  std::size_t position_of(std::string_view form, std::size_t hash) const;
  void erase_position(std::size_t position);
  // Moves the clock hand on by one slot.
  void advance_hand() { hand_ = (hand_ + 1) % slots_.size(); }
  // Evicts entries other than slots_[kept] until the storage is within the
  // budget or no other entry is left.
  void evict_over_budget(std::size_t kept);

  std::vector<Slot> slots_;
  // Open addressing with linear probing: slot numbers, EMPTY for none.
  std::vector<std::uint32_t> index_;
  std::size_t mask_ = 0;
  SightingTags seen_;  // empty with FIRST_SIGHTING
  std::size_t hand_ = 0;
  std::size_t used_ = 0;
  std::size_t hits_ = 0;
  std::size_t bytes_ = 0;  // the heap storage of the slots' strings
  std::size_t budget_ = 0;
};

}  // namespace varno
