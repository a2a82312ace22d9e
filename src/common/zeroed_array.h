// A fixed array of objects whose all-zero bytes are their empty state,
// taken zeroed from the allocator: the pages of a large one stay the
// kernel's untouched zero pages until they are written, so a table sized for
// the most a run may need costs neither time nor memory for the part a
// short run never uses (a value-initialised vector writes every byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace varno {

template <typename T>
class ZeroedArray {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "the objects must be made by zeroed storage alone");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t size) : size_(size) {
    if (size == 0) return;
    // calloc aligns for the fundamental types only; over-aligned objects
    // (a cache line each, say) start at the first aligned byte.
    constexpr std::size_t SLACK = alignof(T) > alignof(std::max_align_t) ? alignof(T) : 0;
    if (size > (SIZE_MAX - SLACK) / sizeof(T)) fail();
    void* raw = std::calloc(size * sizeof(T) + SLACK, 1);
    if (raw == nullptr) fail();
    storage_.reset(raw);
    void* at = raw;
    std::size_t room = size * sizeof(T) + SLACK;
    data_ = static_cast<T*>(std::align(alignof(T), size * sizeof(T), at, room));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  // Fails as a failed new would: the program's handler ends the run.
  [[noreturn]] static void fail() {
    if (const std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
  }
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };

  std::unique_ptr<void, Free> storage_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace varno
