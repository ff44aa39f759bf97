// The first slot of a key in the assembler's tables of open addressing: the key times the
// golden ratio's odd 64-bit constant, its top bits; a probe then goes on slot by slot.
#pragma once

#include <cstdint>

// The first of 2^slotBits slots (slotBits 1 to 32) for a key.
constexpr uint32_t firstSlot(uint64_t key, int slotBits) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - slotBits));
}
