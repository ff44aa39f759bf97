// Short copies: exactly the bytes asked for, whatever the count's size class.
#include "byte_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each side is a heap block of exactly its bytes, so that under the address sanitizer a read or
// a write past count stops the test; the bytes around the destination's copy must stay.
TEST(CopyBytes, CopiesExactlyCountBytesAtEverySize) {
  for (size_t count = 0; count <= 200; ++count) {
    std::vector<uint8_t> from(count);
    for (size_t i = 0; i < count; ++i) from[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> to(count + 2, 0xEE);
    copyBytes(to.data() + 1, from.data(), count);
    EXPECT_EQ(to.front(), 0xEE) << count;
    EXPECT_EQ(to.back(), 0xEE) << count;
    EXPECT_EQ(std::vector<uint8_t>(to.begin() + 1, to.end() - 1), from) << count;
  }
}

}  // namespace
