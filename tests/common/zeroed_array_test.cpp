#include "common/zeroed_array.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace varno {
namespace {

struct alignas(64) Line {
  std::uint64_t words[8];
};

TEST(ZeroedArray, ElementsAreZeroAndKeepTheirAlignment) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{100'000}}) {
    ZeroedArray<Line> lines(size);
    ASSERT_EQ(lines.size(), size);
    for (const std::size_t i : {std::size_t{0}, size / 2, size - 1}) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&lines[i]) % 64, 0u) << size << " " << i;
      for (const std::uint64_t word : lines[i].words) EXPECT_EQ(word, 0u);
    }
    // Every byte of the last element is ours to write (the sanitizers see to it).
    lines[size - 1].words[7] = ~std::uint64_t{0};
  }
  const ZeroedArray<std::uint32_t> none(0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace varno
