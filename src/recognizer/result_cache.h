// A bounded cache of recognition results keyed by the analysis form, so that
// a word met again costs one hash lookup instead of a search.
//
// The cache holds at most a fixed number of entries in a ring of slots,
// evicted by the clock rule: the hand passes over slots used since it last
// came by (clearing their mark) and overwrites the first unused one. An
// entry is the form, then each result's lexical form and gloss, each led by
// its length in two bytes; entries longer than MAX_ENTRY_BYTES are not kept.
//
// A look-up is meant to cost a hash of the form's few bytes and two cache
// lines: the open-addressed index holds each entry's hash beside its slot
// number, so a probe reads the slot only when the hashes agree, and a slot
// is one cache line that holds its entry whole when it fits (most words'
// do). Longer entries live in a block of their own that the slot holds;
// while those blocks exceed their budget (AVERAGE_ENTRY_BYTES an entry of
// the capacity, and room for two of the longest) the hand evicts long
// entries, releasing their blocks, so the memory stays bounded by the
// capacity whatever the words. A long entry's block is kept when a long entry that fits in it
// replaces it, so a warm cache allocates little.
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
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/zeroed_array.h"
#include "recognizer/recognition_result.h"

namespace varno {

// A hash of a form, cheap for the short strings that words are: a few
// multiplications, no call and no allocation. Every bit of the result
// depends on every byte, so both the low bits (positions) and the high ones
// (tags) may be used.
inline std::uint64_t form_hash(std::string_view form) {
  constexpr std::uint64_t K = 0x9e3779b97f4a7c15u;
  const auto load = [](const char* p, auto value) {
    std::memcpy(&value, p, sizeof value);
    return static_cast<std::uint64_t>(value);
  };
  const char* p = form.data();
  std::size_t n = form.size();
  std::uint64_t h = (n + 1) * K;
  for (; n > 8; n -= 8, p += 8) {
    h = (h ^ load(p, std::uint64_t{})) * K;
    h ^= h >> 29;
  }
  // The last one to eight bytes, read as two words that may overlap.
  std::uint64_t tail = 0;
  if (n >= 4) {
    tail = load(p, std::uint32_t{}) | load(p + n - 4, std::uint32_t{}) << 32;
  } else if (n > 0) {
    tail = static_cast<unsigned char>(p[0]) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  h ^= tail;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdu;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53u;
  h ^= h >> 33;
  return h;
}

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
  using Hash = std::uint64_t (*)(std::string_view form);

  // Room for `capacity` entries (at most MAX_CAPACITY); 0 makes a cache
  // that never holds anything. `hash` is form_hash but in tests, which make
  // forms collide.
  explicit ResultCache(std::size_t capacity, Admission admission = Admission::SECOND_SIGHTING,
                       Hash hash = form_hash);
  ~ResultCache();
  ResultCache(const ResultCache&) = delete;
  ResultCache& operator=(const ResultCache&) = delete;

  // The hash that find, store and prefetch take.
  std::uint64_t hash_of(std::string_view form) const { return hash_(form); }

  // Hints that `form` with this hash will be looked up soon, so that the
  // memory the look-up reads is on its way meanwhile: the index's line, and
  // the slot that its first position names. Changes nothing.
  void prefetch(std::uint64_t hash) const {
    if (index_.empty()) return;
    const Position p = index_[hash & mask_];
    if (p != EMPTY_POSITION) __builtin_prefetch(&slots_[p & slot_mask_]);
  }

  // When `form` is filed: replaces the contents of `results` with its
  // results, in their order, and returns true. Otherwise returns false and
  // leaves `results` alone.
  bool find(std::string_view form, std::uint64_t hash, RecognitionResults& results);
  bool find(std::string_view form, RecognitionResults& results) {
    return find(form, hash_of(form), results);
  }

  // Files a copy of `results` under `form`, which must not be filed yet;
  // evicts an entry when the cache is full. Too large entries are not
  // filed, nor, with SECOND_SIGHTING and no free slot, a form not offered
  // before.
  void store(std::string_view form, std::uint64_t hash, const RecognitionResults& results);
  void store(std::string_view form, const RecognitionResults& results) {
    store(form, hash_of(form), results);
  }

  std::size_t size() const { return used_; }
  std::size_t hits() const { return hits_; }
  // The storage the long entries hold in all, and its bound.
  std::size_t bytes() const { return bytes_; }
  std::size_t budget() const { return budget_; }

  // The whole entry: the form and the strings of the results with two
  // length bytes each. A word of many analyses, whose search costs the
  // most, easily needs several hundred.
  static constexpr std::size_t MAX_ENTRY_BYTES = 4096;
  static constexpr std::size_t AVERAGE_ENTRY_BYTES = 256;
  // Leaves a tag of eight bits in an index position.
  static constexpr std::size_t MAX_CAPACITY = std::size_t{1} << 24;

 private:
  static constexpr std::size_t SLOT_BYTES = 64;

  // One cache line: the entry's facts, then the entry itself when it fits,
  // or else where it is.
  // A slot's zero bytes are an empty slot, so that the slots come zeroed
  // from the allocator and a short run touches only the few it fills.
  struct alignas(SLOT_BYTES) Slot {
    std::uint32_t hash;  // the low half of the form's hash: its home in the index
    std::uint16_t length;
    std::uint16_t form_length;
    std::uint16_t result_count;
    std::uint16_t long_capacity;  // the size of long_entry, 0 without one
    bool filled;
    bool used;         // found since the clock hand last passed
    char* long_entry;  // owned: the entry when it is longer than INLINE_BYTES
    char bytes[SLOT_BYTES - 24];
  };
  static constexpr std::size_t INLINE_BYTES = sizeof(Slot::bytes);
  static_assert(sizeof(Slot) == SLOT_BYTES);

  // An index position: EMPTY, or a tag of the form's hash (never 0) in the
  // high bits and the slot number in the low slot_bits_ bits. Four bytes, so
  // that the index of the program's cache stays small enough to be mostly
  // in the processor's cache.
  using Position = std::uint32_t;
  static constexpr Position EMPTY_POSITION = 0;
  Position tagged(std::uint64_t hash) const {
    return (static_cast<std::uint32_t>(hash >> 32) | 1u) << slot_bits_;
  }

  const char* entry_of(std::uint32_t s) const {
    return slots_[s].length <= INLINE_BYTES ? slots_[s].bytes : slots_[s].long_entry;
  }
  // The index position holding `form`, or the empty position where it would go.
  std::size_t position_of(std::string_view form, std::uint64_t hash) const;
  // The index position of the filled slot s.
  std::size_t position_of_slot(std::size_t s) const;
  void erase_position(std::size_t position);
  // Moves the clock hand on by one slot.
  void advance_hand() { hand_ = (hand_ + 1) % slots_.size(); }
  // Evicts long entries other than slots_[kept] until their storage is
  // within the budget.
  void evict_over_budget(std::size_t kept);

  Hash hash_;
  ZeroedArray<Slot> slots_;
  std::size_t reached_ = 0;  // the slots from here on were never written
  // Open addressing with linear probing.
  ZeroedArray<Position> index_;
  std::size_t mask_ = 0;
  int slot_bits_ = 0;
  Position slot_mask_ = 0;
  SightingTags seen_;  // empty with FIRST_SIGHTING
  std::size_t hand_ = 0;
  std::size_t used_ = 0;
  std::size_t hits_ = 0;
  std::size_t bytes_ = 0;  // the heap storage of the long entries
  std::size_t budget_ = 0;
};

}  // namespace varno
