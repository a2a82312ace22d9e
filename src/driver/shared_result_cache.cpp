#include "driver/shared_result_cache.h"

#include <cstring>
#include <limits>
#include <new>

namespace varno {

namespace {

// The workers that pass the test for room at the same moment may each file
// one entry past the capacity (there are at most MAX_THREADS and the
// calling thread): so many slots at least keep an empty one all the same.
constexpr std::size_t MIN_SLOTS = 128;

}  // namespace

SharedResultCache::SharedResultCache(std::size_t capacity)
    : capacity_(capacity), budget_(capacity * AVERAGE_ENTRY_BYTES) {
  // At most about half the table is ever filled, which keeps the probes
  // short and always leaves an empty slot to end them.
  std::size_t positions = MIN_SLOTS;
  while (positions < 2 * capacity) positions *= 2;
  mask_ = positions - 1;
  // Value-initialised: every slot empty.
  slots_ = std::make_unique<std::atomic<const Entry*>[]>(positions);
}

SharedResultCache::Filer::Filer(SharedResultCache& cache)
    : cache_(cache), seen_((cache.mask_ + 1) / 4) {}

std::size_t SharedResultCache::hash_of(std::string_view form) { return form_hash(form); }

std::byte* SharedResultCache::new_block() {
  const std::lock_guard lock(blocks_mutex_);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(BLOCK_BYTES));
  return blocks_.back().get();
}

void SharedResultCache::prefetch_slot(std::size_t hash) const {
  __builtin_prefetch(&slots_[hash & mask_]);
}

void SharedResultCache::prefetch_entry(std::size_t hash) const {
  if (const Entry* entry = slots_[hash & mask_].load(std::memory_order_relaxed))
    __builtin_prefetch(entry);
}

bool SharedResultCache::find(std::string_view form, std::size_t hash,
                             RecognitionResults& results) const {
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Entry* entry = slots_[at].load(std::memory_order_acquire);
    if (entry == nullptr) return false;
    if (entry->hash != hash || entry->bytes(entry->form_length) != form) continue;
    results.resize(entry->result_count);
    const char* from = entry->bytes(0).data() + entry->form_length;
    const auto take = [&](std::string& out) {
      const std::size_t length = static_cast<unsigned char>(from[0]) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(from[1])) << 8;
      out.assign(from + 2, length);
      from += 2 + length;
    };
    for (RecognitionResult& result : results) {
      take(result.lexical_form);
      take(result.gloss);
    }
    return true;
  }
}

void SharedResultCache::Filer::store(std::string_view form, std::size_t hash,
                                     const RecognitionResults& results) {
  SharedResultCache& cache = cache_;
  const std::size_t filed = cache.filed_.load(std::memory_order_relaxed);
  if (filed >= cache.capacity_) return;
  std::size_t bytes = form.size();
  for (const RecognitionResult& r : results) bytes += 4 + r.lexical_form.size() + r.gloss.size();
  if (bytes > MAX_ENTRY_BYTES) return;
  const std::size_t held = cache.bytes_.load(std::memory_order_relaxed);
  if (held + bytes > cache.budget_) return;
  if ((2 * filed >= cache.capacity_ || 2 * held >= cache.budget_) && !seen_.seen_before(hash))
    return;

  // The entry is made in the free part of the block, which it takes only
  // once it is filed.
  const std::size_t size =
      (sizeof(Entry) + bytes + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
  if (left_ < size) {
    at_ = cache.new_block();
    left_ = BLOCK_BYTES;
  }
  const auto* entry = new (at_) Entry{hash, static_cast<std::uint16_t>(form.size()),
                                      static_cast<std::uint16_t>(results.size())};
  auto* to = reinterpret_cast<char*>(at_ + sizeof(Entry));
  const auto put = [&](std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    to += text.size();
  };
  const auto put_with_length = [&](std::string_view text) {
    *to++ = static_cast<char>(text.size() & 0xffu);
    *to++ = static_cast<char>(text.size() >> 8);
    put(text);
  };
  put(form);
  for (const RecognitionResult& r : results) {
    put_with_length(r.lexical_form);
    put_with_length(r.gloss);
  }
  for (std::size_t at = hash & cache.mask_;; at = (at + 1) & cache.mask_) {
    const Entry* held = nullptr;
    // Release: whoever reads the slot sees the entry whole.
    if (cache.slots_[at].compare_exchange_strong(held, entry, std::memory_order_release,
                                                 std::memory_order_acquire)) {
      at_ += size;
      left_ -= size;
      cache.filed_.fetch_add(1, std::memory_order_relaxed);
      cache.bytes_.fetch_add(bytes, std::memory_order_relaxed);
      return;
    }
    if (held->hash == hash && held->bytes(held->form_length) == form) return;  // filed meanwhile
  }
}

}  // namespace varno
