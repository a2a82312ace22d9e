// A result cache that the workers of one run share, so that a word the text
// repeats is searched about once for the whole run rather than once a
// worker. It is cut into shards by the form's hash, each with its own lock,
// and each worker keeps a small cache of its own in front of it, so that
// the frequent words, which a text repeats most, take no lock at all.
//
// Like the cache it is made of, it knows nothing of messages: the workers
// store only the results of searches that wrote nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "recognizer/result_cache.h"

namespace varno {

class SharedResultCache {
 public:
  // Room for about `capacity` entries in all.
  explicit SharedResultCache(std::size_t capacity);

  // As ResultCache::find.
  bool find(std::string_view form, RecognitionResults& results);
  // Files a copy of `results` under `form` unless another worker has filed
  // the form meanwhile.
  void store(std::string_view form, const RecognitionResults& results);

 private:
  static constexpr std::size_t SHARDS = 64;
  struct Shard {
    explicit Shard(std::size_t capacity) : cache(capacity) {}
    std::mutex mutex;
    ResultCache cache;
    RecognitionResults scratch;  // for the test before a store
  };
  Shard& shard_of(std::string_view form);

  std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace varno
