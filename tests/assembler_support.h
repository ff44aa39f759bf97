// Shared by the assembler's unit tests: an in-memory host, a fresh run, source-line builders.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "bounded_string.h"
#include "console.h"
#include "files.h"
#include "host_memory.h"
#include "run.h"

inline BoundedString text(std::string_view bytes) {
  return BoundedString(bytes);
}

inline BoundedString field(int capacity, std::string_view bytes) {
  BoundedString result(capacity);
  assign(result, BoundedString(bytes));
  return result;
}

inline std::string bytesOf(const BoundedString& value) {
  return std::string(value.view());
}

inline std::string padded(std::string_view bytes, size_t width) {
  std::string result(bytes);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

// A source line of all 33 columns: label 1-8, column 9, opcode field 10-17, operand 18-25,
// and columns 26-33.
inline std::string sourceLine(std::string_view label, std::string_view opcodeField,
                              std::string_view operand = "", std::string_view tail = "") {
  return padded(label, 8) + " " + padded(opcodeField, 8) + padded(operand, 8) + padded(tail, 8);
}

// Lines joined with CR LF after each.
inline std::string textFile(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A small opcode table in ascending key order, with a row of blanks for lines without code.
inline const std::string kSmallTable = textFile({
    "                ",
    "ADC()y  01110001",
    "ADC(x)  01100001",
    "ASLacc  00001010",
    "BNErel  11010000",
    "JMPind  01101100",
    "LDAabx  10111101",
    "LDAaby  10111001",
    "LDAass  10101101",
    "LDAimm  10101001",
    "LDAp0x  10110101",
    "LDApa0  10100101",
    "LDXp0y  10110110",
    "NOPimp  11101010",
    "STApa0  10000101",
});

// A test with the in-memory host in place and a fresh run on a fresh console.
struct AssemblerTest : ::testing::Test {
  MemoryHost             memory;
  std::unique_ptr<::Run> run;

  AssemblerTest() {
    setHost(memory);
    resetConsole(theConsole());
    run = std::make_unique<::Run>(theConsole());
  }
  // A run's unclosed bit file must not be remembered past the run, and the run gives its
  // nodes back before the host goes.
  ~AssemblerTest() override {
    Place ignored{};
    handOverEverythingHeld(ignored);
    run.reset();
  }

  // Row r (1 to 25) of the console model as bytes.
  std::string screenRow(int row) const {
    const Console& console = run->console;
    return std::string(reinterpret_cast<const char*>(console.cells[row - 1]), kColumns);
  }
};
