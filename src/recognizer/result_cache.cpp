#include "recognizer/result_cache.h"

#include <functional>
#include <limits>

namespace varno {

namespace {

// The storage a string holds on the heap: none while it fits in the string
// itself.
std::size_t heap_bytes(const std::string& s) {
  return s.capacity() > std::string().capacity() ? s.capacity() : 0;
}

// Each string is led by its length in two bytes.
void append_with_length(std::string& entry, std::string_view text) {
  entry.push_back(static_cast<char>(text.size() & 0xffu));
  entry.push_back(static_cast<char>(text.size() >> 8));
  entry += text;
}

}  // namespace

ResultCache::ResultCache(std::size_t capacity, Admission admission) : slots_(capacity) {
  if (capacity == 0) return;
  budget_ = capacity * AVERAGE_ENTRY_BYTES + 2 * MAX_ENTRY_BYTES;
  // At most half the index is ever filled, which keeps the probes short.
  std::size_t positions = 2;
  while (positions < 2 * capacity) positions *= 2;
  index_.assign(positions, EMPTY);
  mask_ = positions - 1;
  // Two tags an entry: a word repeated within about that many distinct
  // words is still remembered at its second sighting.
  if (admission == Admission::SECOND_SIGHTING) {
    seen_ = SightingTags(positions);
  }
}

std::size_t ResultCache::position_of(std::string_view form, std::size_t hash) const {
  std::size_t at = hash & mask_;
  for (;;) {
    const std::uint32_t s = index_[at];
    if (s == EMPTY) return at;
    const Slot& slot = slots_[s];
    if (slot.hash == hash && slot.form() == form) return at;
    at = (at + 1) & mask_;
  }
}

bool ResultCache::find(std::string_view form, RecognitionResults& results) {
  if (used_ == 0) return false;
  const std::uint32_t s = index_[position_of(form, std::hash<std::string_view>{}(form))];
  if (s == EMPTY) return false;
  Slot& slot = slots_[s];
  slot.used = true;
  ++hits_;
  results.resize(slot.result_count);
  std::size_t at = slot.form_length;
  const auto take = [&](std::string& out) {
    const std::size_t length =
        static_cast<unsigned char>(slot.entry[at]) |
        static_cast<std::size_t>(static_cast<unsigned char>(slot.entry[at + 1])) << 8;
    out.assign(slot.entry, at + 2, length);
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
  index_[hole] = EMPTY;
  for (std::size_t at = (hole + 1) & mask_; index_[at] != EMPTY; at = (at + 1) & mask_) {
    const std::size_t home = slots_[index_[at]].hash & mask_;
    // The member may fill the hole unless its home lies cyclically in (hole, at].
    const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
    if (stays) continue;
    index_[hole] = index_[at];
    index_[at] = EMPTY;
    hole = at;
  }
}

void ResultCache::store(std::string_view form, const RecognitionResults& results) {
  if (slots_.empty()) return;
  std::size_t bytes = form.size();
  for (const RecognitionResult& r : results) bytes += 4 + r.lexical_form.size() + r.gloss.size();
  if (bytes > MAX_ENTRY_BYTES) return;
  const std::size_t hash = std::hash<std::string_view>{}(form);
  // While there is room, filing costs no eviction: every word is filed.
  const bool full = used_ == slots_.size() || bytes_ + bytes > budget_;
  if (full && !seen_.empty() && !seen_.seen_before(hash)) return;

  // The clock hand: a slot used since its last pass gets one more round.
  while (slots_[hand_].filled && slots_[hand_].used) {
    slots_[hand_].used = false;
    advance_hand();
  }
  Slot& slot = slots_[hand_];
  const std::size_t number = hand_;
  advance_hand();
  if (slot.filled) {
    erase_position(position_of(slot.form(), slot.hash));
  } else {
    ++used_;
  }
  bytes_ -= heap_bytes(slot.entry);
  slot.hash = hash;
  slot.entry.reserve(bytes);  // exactly, so that the budget holds entries, not spare room
  slot.entry.assign(form);
  slot.form_length = static_cast<std::uint16_t>(form.size());
  slot.result_count = static_cast<std::uint16_t>(results.size());
  for (const RecognitionResult& r : results) {
    append_with_length(slot.entry, r.lexical_form);
    append_with_length(slot.entry, r.gloss);
  }
  bytes_ += heap_bytes(slot.entry);
  slot.filled = true;
  slot.used = false;
  index_[position_of(form, slot.hash)] = static_cast<std::uint32_t>(number);
  evict_over_budget(number);
}

void ResultCache::evict_over_budget(std::size_t kept) {
  while (bytes_ > budget_ && used_ > 1) {
    Slot& victim = slots_[hand_];
    const std::size_t at = hand_;
    advance_hand();
    if (!victim.filled || at == kept) continue;
    if (victim.used) {
      victim.used = false;
      continue;
    }
    erase_position(position_of(victim.form(), victim.hash));
    bytes_ -= heap_bytes(victim.entry);
    std::string().swap(victim.entry);
    victim.filled = false;
    --used_;
  }
}

}  // namespace varno
