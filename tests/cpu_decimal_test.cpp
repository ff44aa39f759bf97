// Decimal ADC and SBC for every pair of bytes and both carries, against the NMOS rules.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu.h"

namespace {

struct Outcome {
  uint8_t a;
  bool    n, v, z, c;
};

// The NMOS chip's decimal addition, digit by digit: the low digit is corrected by 6 and carries
// when it passes 9; N and V are those of the sum at that point, taken as signed (the high digit
// not corrected yet); the high digit is corrected by 6 when it passes 9, which sets C; Z comes
// from the plain binary sum.
Outcome nmosDecimalAdd(uint8_t a, uint8_t b, bool carry) {
  int low        = (a & 15) + (b & 15) + carry;
  int digitCarry = 0;
  if (low > 9) {
    low        = (low + 6) & 15;
    digitCarry = 1;
  }
  int high = (a >> 4) + (b >> 4) + digitCarry;
  // The half-corrected sum as a signed number: the high digits counted from -8 to 7.
  const int signedSum =
      (static_cast<int8_t>(a & 0xF0) + static_cast<int8_t>(b & 0xF0)) + (digitCarry << 4) + low;
  Outcome out;
  out.n = ((high << 4 | low) & 0x80) != 0;
  out.v = signedSum < -128 || signedSum > 127;
  out.z = static_cast<uint8_t>(a + b + carry) == 0;
  if (high > 9) high += 6;
  out.c = high > 15;
  out.a = static_cast<uint8_t>(high << 4 | low);
  return out;
}

// Decimal subtraction: the flags are those of the binary subtraction, the result's digits are
// each lowered by 6 when they borrow.
Outcome nmosDecimalSubtract(uint8_t a, uint8_t b, bool carry) {
  const int binary = a - b - (carry ? 0 : 1);
  Outcome   out;
  out.n      = (binary & 0x80) != 0;
  out.z      = (binary & 0xFF) == 0;
  out.c      = binary >= 0;
  out.v      = ((a ^ b) & (a ^ binary) & 0x80) != 0;
  int low    = (a & 15) - (b & 15) - (carry ? 0 : 1);
  int borrow = 0;
  if (low < 0) {
    low    = (low - 6) & 15;
    borrow = 1;
  }
  int high = (a >> 4) - (b >> 4) - borrow;
  if (high < 0) high = (high - 6) & 15;
  out.a = static_cast<uint8_t>(high << 4 | low);
  return out;
}

Outcome runOne(uint8_t opcode, uint8_t a, uint8_t b, bool carry) {
  static Cpu cpu;
  cpu.r              = Registers{};
  cpu.r.a            = a;
  cpu.r.p            = flag::unused | flag::B | flag::D | (carry ? flag::C : 0);
  cpu.r.pc           = 0x0200;
  cpu.memory[0x0200] = opcode;  // ADC or SBC immediate
  cpu.memory[0x0201] = b;
  run(cpu, RunRules{}, 1);
  const uint8_t p = cpu.r.p;
  return {cpu.r.a, (p & flag::N) != 0, (p & flag::V) != 0, (p & flag::Z) != 0, (p & flag::C) != 0};
}

void expectSame(const Outcome& got, const Outcome& want, const char* what, int a, int b, int c) {
  ASSERT_TRUE(got.a == want.a && got.n == want.n && got.v == want.v && got.z == want.z &&
              got.c == want.c)
      << what << " A=$" << std::hex << a << " operand $" << b << " carry " << c << ": got A=$"
      << int(got.a) << " NVZC " << got.n << got.v << got.z << got.c << ", want A=$" << int(want.a)
      << " NVZC " << want.n << want.v << want.z << want.c;
}

TEST(DecimalMode, AddsEveryPairAsTheNmosChip) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 2; ++c)
        expectSame(runOne(0x69, a, b, c), nmosDecimalAdd(a, b, c), "ADC", a, b, c);
}

TEST(DecimalMode, SubtractsEveryPairAsTheNmosChip) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 2; ++c)
        expectSame(runOne(0xE9, a, b, c), nmosDecimalSubtract(a, b, c), "SBC", a, b, c);
}

// On digits 0-9 both are plain decimal arithmetic, a check of the statements above.
TEST(DecimalMode, ValidDigitsGiveDecimalSumsAndDifferences) {
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j)
      for (int c = 0; c < 2; ++c) {
        const uint8_t a   = static_cast<uint8_t>(i / 10 << 4 | i % 10),
                      b   = static_cast<uint8_t>(j / 10 << 4 | j % 10);
        const int     sum = i + j + c, difference = i - j - (1 - c);
        const Outcome add = runOne(0x69, a, b, c), subtract = runOne(0xE9, a, b, c);
        ASSERT_EQ(add.a, (sum % 100 / 10) << 4 | sum % 10) << i << "+" << j << "+" << c;
        ASSERT_EQ(add.c, sum >= 100);
        const int wrapped = (difference + 100) % 100;
        ASSERT_EQ(subtract.a, (wrapped / 10) << 4 | wrapped % 10) << i << "-" << j;
        ASSERT_EQ(subtract.c, difference >= 0);
      }
}

// Known NMOS results where the flags part from the decimal result.
TEST(DecimalMode, FlagsOfTheNmosChip) {
  struct Case {
    uint8_t opcode, a, b;
    bool    carry;
    Outcome want;
  };
  // clang-format off
  const Case kCases[] = {
    {0x69, 0x99, 0x01, false, {0x00, true,  false, false, true }},  // Z from binary $9A, N from $A0
    {0x69, 0x79, 0x00, true,  {0x80, true,  true,  false, false}},  // $80: signed overflow
    {0x69, 0x50, 0x50, false, {0x00, true,  true,  false, true }},  // $A0 before the correction
    {0x69, 0x80, 0x80, false, {0x60, false, true,  true,  true }},  // binary sum $00 sets Z
    {0x69, 0x0F, 0x0F, false, {0x14, false, false, false, false}},  // invalid digits
    {0xE9, 0x00, 0x01, true,  {0x99, true,  false, false, false}},
    {0xE9, 0x80, 0x01, true,  {0x79, false, true,  false, true }},
  };
  // clang-format on
  for (const Case& c : kCases) {
    expectSame(runOne(c.opcode, c.a, c.b, c.carry), c.want, c.opcode == 0x69 ? "ADC" : "SBC", c.a,
               c.b, c.carry);
  }
}

}  // namespace
