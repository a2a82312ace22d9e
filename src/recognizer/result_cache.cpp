#include "recognizer/result_cache.h"

#include <algorithm>
#include <cstring>

namespace varno {

namespace {

// Each string is led by its length in two bytes, low byte first.
char* put_with_length(char* to, std::string_view text) {
  *to++ = static_cast<char>(text.size() & 0xffu);
  *to++ = static_cast<char>(text.size() >> 8);
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

void write_entry(char* to, std::string_view form, const RecognitionResults& results) {
  std::memcpy(to, form.data(), form.size());
  to += form.size();
  for (const RecognitionResult& r : results) {
    to = put_with_length(to, r.lexical_form);
    to = put_with_length(to, r.gloss);
  }
}

}  // namespace

ResultCache::ResultCache(std::size_t capacity, Admission admission, Hash hash)
    : hash_(hash), slots_(std::min(capacity, MAX_CAPACITY)) {
  capacity = slots_.size();
  if (capacity == 0) return;
  while ((std::size_t{1} << slot_bits_) < capacity) ++slot_bits_;
  slot_mask_ = static_cast<Position>((std::size_t{1} << slot_bits_) - 1);
  budget_ = capacity * AVERAGE_ENTRY_BYTES + 2 * MAX_ENTRY_BYTES;
  // At most half the index is ever filled, which keeps the probes short.
  std::size_t positions = 2;
  while (positions < 2 * capacity) positions *= 2;
  static_assert(EMPTY_POSITION == 0, "a zeroed index is an empty one");
  index_ = ZeroedArray<Position>(positions);
  mask_ = positions - 1;
  // Two tags an entry: a word repeated within about that many distinct
  // words is still remembered at its second sighting.
  if (admission == Admission::SECOND_SIGHTING) {
    seen_ = SightingTags(positions);
  }
}

ResultCache::~ResultCache() {
  for (std::size_t s = 0; s < reached_; ++s) delete[] slots_[s].long_entry;
}

std::size_t ResultCache::position_of(std::string_view form, std::uint64_t hash) const {
  const Position tag = tagged(hash);
  std::size_t at = hash & mask_;
  for (;;) {
    const Position p = index_[at];
    if (p == EMPTY_POSITION) return at;
    if ((p & ~slot_mask_) == tag) {
      const std::uint32_t s = p & slot_mask_;
      if (slots_[s].form_length == form.size() &&
          std::memcmp(entry_of(s), form.data(), form.size()) == 0)
        return at;
    }
    at = (at + 1) & mask_;
  }
}

std::size_t ResultCache::position_of_slot(std::size_t s) const {
  std::size_t at = slots_[s].hash & mask_;
  while (index_[at] == EMPTY_POSITION || (index_[at] & slot_mask_) != s) at = (at + 1) & mask_;
  return at;
}

bool ResultCache::find(std::string_view form, std::uint64_t hash, RecognitionResults& results) {
  if (used_ == 0) return false;
  const Position p = index_[position_of(form, hash)];
  if (p == EMPTY_POSITION) return false;
  const std::uint32_t s = p & slot_mask_;
  Slot& slot = slots_[s];
  slot.used = true;
  ++hits_;
  results.resize(slot.result_count);
  const char* at = entry_of(s) + slot.form_length;
  const auto take = [&at](std::string& out) {
    const std::size_t length = static_cast<unsigned char>(at[0]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(at[1])) << 8;
    out.assign(at + 2, length);
    at += 2 + length;
  };
  for (RecognitionResult& result : results) {
    take(result.lexical_form);
    take(result.gloss);
  }
  return true;
}

void ResultCache::erase_position(std::size_t position) {
  // Backward-shift deletion: later members of the probe run move up into
  // the hole, so no run is ever broken by it.
  std::size_t hole = position;
  index_[hole] = EMPTY_POSITION;
  for (std::size_t at = (hole + 1) & mask_; index_[at] != EMPTY_POSITION; at = (at + 1) & mask_) {
    const std::size_t home = slots_[index_[at] & slot_mask_].hash & mask_;
    // The member may fill the hole unless its home lies cyclically in (hole, at].
    const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
    if (stays) continue;
    index_[hole] = index_[at];
    index_[at] = EMPTY_POSITION;
    hole = at;
  }
}

void ResultCache::store(std::string_view form, std::uint64_t hash,
                        const RecognitionResults& results) {
  if (slots_.empty()) return;
  std::size_t bytes = form.size();
  for (const RecognitionResult& r : results) bytes += 4 + r.lexical_form.size() + r.gloss.size();
  if (bytes > MAX_ENTRY_BYTES) return;
  // While there is room, filing costs no eviction: every word is filed.
  const bool full = used_ == slots_.size() || (bytes > INLINE_BYTES && bytes_ + bytes > budget_);
  if (full && !seen_.empty() && !seen_.seen_before(hash)) return;

  // The clock hand: a slot used since its last pass gets one more round.
  while (slots_[hand_].filled && slots_[hand_].used) {
    slots_[hand_].used = false;
    advance_hand();
  }
  Slot& slot = slots_[hand_];
  const std::size_t number = hand_;
  if (number >= reached_) reached_ = number + 1;
  advance_hand();
  if (slot.filled) {
    erase_position(position_of_slot(number));
  } else {
    ++used_;
  }
  if (bytes <= INLINE_BYTES) {
    bytes_ -= slot.long_capacity;
    delete[] slot.long_entry;
    slot.long_entry = nullptr;
    slot.long_capacity = 0;
    write_entry(slot.bytes, form, results);
  } else {
    // A block that holds the entry is kept; otherwise one of exactly its
    // size, so that the budget holds entries, not spare room.
    if (slot.long_capacity < bytes) {
      bytes_ -= slot.long_capacity;
      delete[] slot.long_entry;
      slot.long_entry = new char[bytes];
      slot.long_capacity = static_cast<std::uint16_t>(bytes);
      bytes_ += bytes;
    }
    write_entry(slot.long_entry, form, results);
  }
  slot.hash = static_cast<std::uint32_t>(hash);
  slot.length = static_cast<std::uint16_t>(bytes);
  slot.form_length = static_cast<std::uint16_t>(form.size());
  slot.result_count = static_cast<std::uint16_t>(results.size());
  slot.filled = true;
  slot.used = false;
  index_[position_of(form, hash)] = tagged(hash) | static_cast<Position>(number);
  evict_over_budget(number);
}

void ResultCache::evict_over_budget(std::size_t kept) {
  // Only long entries hold storage of their own; the one just filed fits
  // the budget alone, so some other long entry remains while it is passed.
  while (bytes_ > budget_) {
    Slot& victim = slots_[hand_];
    const std::size_t at = hand_;
    advance_hand();
    if (!victim.filled || at == kept || victim.long_capacity == 0) continue;
    if (victim.used) {
      victim.used = false;
      continue;
    }
    erase_position(position_of_slot(at));
    bytes_ -= victim.long_capacity;
    delete[] victim.long_entry;
    victim.long_entry = nullptr;
    victim.long_capacity = 0;
    victim.filled = false;
    --used_;
  }
}

}  // namespace varno
