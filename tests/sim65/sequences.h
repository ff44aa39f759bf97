// Random instruction sequences over every documented opcode and mode, as 64 KiB images.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Where an image keeps its parts.
inline constexpr uint16_t kStart     = 0xC000;  // the prologue, the sequence, the epilogue
inline constexpr uint16_t kCalls     = 0xD000;  // the subroutines and the BRK handler
inline constexpr uint16_t kPointers  = 0xB000;  // JMP ind's pointers, which stores never aim at
inline constexpr uint16_t kResults   = 0xBFF0;  // A, X, Y, P, S as the epilogue stores them
inline constexpr uint16_t kWriteCall = 0xFFF7;  // sim65's write(): the dump of memory
inline constexpr uint16_t kExitCall  = 0xFFF9;  // sim65's exit
inline constexpr uint32_t kImageEnd  = 0xFFF4;  // sim65 loads nothing from here on
inline constexpr uint32_t kDumped    = 0xFFFF;  // bytes from $0000 the dump holds

struct Image {
  std::vector<uint8_t> memory;       // kImageEnd bytes from $0000
  std::vector<uint8_t> opcodesUsed;  // each documented opcode of the sequence, once per use
  uint16_t             entry = kStart;
};

// A sequence of about length instructions with its prologue (random registers and flags, the
// BRK vector) and its epilogue (the registers stored, memory written out, the end).
// Opcodes in leftOut never appear; the flags start in binary mode (SED turns decimal mode on).
Image makeImage(std::mt19937& random, int length, const std::vector<uint8_t>& leftOut);
