#include "driver/shared_result_cache.h"

#include <functional>

namespace varno {

SharedResultCache::SharedResultCache(std::size_t capacity) {
  for (std::size_t i = 0; i < SHARDS; ++i)
    shards_.push_back(std::make_unique<Shard>((capacity + SHARDS - 1) / SHARDS));
}

SharedResultCache::Shard& SharedResultCache::shard_of(std::string_view form) {
  // The shard comes from the hash's high bits; a shard's own index uses
  // its low ones.
  const std::size_t hash = std::hash<std::string_view>{}(form);
  return *shards_[(hash >> 32) % SHARDS];
}

bool SharedResultCache::find(std::string_view form, RecognitionResults& results) {
  Shard& shard = shard_of(form);
  std::lock_guard lock(shard.mutex);
  return shard.cache.find(form, results);
}

void SharedResultCache::store(std::string_view form, const RecognitionResults& results) {
  Shard& shard = shard_of(form);
  std::lock_guard lock(shard.mutex);
  if (!shard.cache.find(form, shard.scratch)) shard.cache.store(form, results);
}

}  // namespace varno
