// The page's stepping: esegui's session in the page's own instance, and its state as JSON for
// the page to draw; the raw run for the benchmark.
#include <emscripten/emscripten.h>

#include <string>

#include "host_web.h"
#include "load.h"
#include "machine.h"
#include "session_words.h"
#include "words.h"

namespace {

Session*    session = nullptr;  // large: made once
std::string problem;
int         loadStatus = -1;  // -1: nothing loaded

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

// A view of count bytes from start: their hexadecimal digits and their marks, one each.
std::string view(const char* name, uint16_t start, int count) {
  std::string bytes, marks;
  for (int i = 0; i < count; ++i) {
    const auto address = static_cast<uint16_t>(start + i);
    bytes += hex2(session->cpu.memory[address]);
    marks += byteMark(*session, address);
  }
  return "{\"name\":" + quoted(name) + ",\"start\":" + std::to_string(start) +
         ",\"bytes\":" + quoted(bytes) + ",\"marks\":" + quoted(marks) + "}";
}

std::string registerRow(const char* name, unsigned value, int digits) {
  const std::string bits = digits == 2 ? bits8(value) : bits8(value >> 8) + bits8(value & 0xFF);
  return "{\"name\":" + quoted(name) +
         ",\"hex\":" + quoted(digits == 2 ? hex2(value) : hex4(value)) +
         ",\"bits\":" + quoted(bits) + "}";
}

}  // namespace

extern "C" {

// Loads macchin.dat and, when they are there, the source's lines from the page's drive: 0, or
// the status that esegui would end with (the problem is in the state).
EMSCRIPTEN_KEEPALIVE int webStepLoad() {
  setHost(webHost());
  if (session == nullptr) session = new Session;
  std::fill(std::begin(session->breakpoints), std::end(session->breakpoints), 0);
  problem.clear();
  loadStatus = loadProgram(*session, problem);
  return loadStatus;
}

// Runs up to count instructions (to a breakpoint or the end); 1 once the program has ended.
EMSCRIPTEN_KEEPALIVE int webStepRun(int count) {
  if (loadStatus != 0 || session->ended) return 1;
  return runSession(*session, static_cast<uint64_t>(count)) ? 1 : 0;
}

// Sets or clears the breakpoint on a source line (from 1): 1 set, 0 cleared, -1 no code there.
EMSCRIPTEN_KEEPALIVE int webStepBreakpoint(int line) {
  if (loadStatus != 0 || !session->sourceKnown || line < 1 ||
      line > static_cast<int>(session->map.lines.size())) {
    return -1;
  }
  const MappedLine& mapped = session->map.lines[line - 1];
  if (mapped.address < 0 || mapped.size == 0) return -1;
  session->breakpoints[mapped.address] ^= 1;
  return session->breakpoints[mapped.address];
}

// The whole state the page draws, as JSON.
EMSCRIPTEN_KEEPALIVE const char* webStepState() {
  static std::string state;
  if (loadStatus != 0) {
    state = "{\"loaded\":false,\"status\":" + std::to_string(loadStatus) +
            ",\"problem\":" + quoted(problem) + "}";
    return state.c_str();
  }
  const Cpu&       cpu  = session->cpu;
  const Registers& r    = cpu.r;
  const int        line = lineOf(*session, r.pc);
  std::string      breakpoints;
  for (size_t i = 0; i < session->map.lines.size(); ++i) {
    const int address = session->map.lines[i].address;
    if (address >= 0 && session->map.lines[i].size > 0 && session->breakpoints[address] != 0) {
      breakpoints += (breakpoints.empty() ? "" : ",") + std::to_string(i + 1);
    }
  }
  const int codeBytes = std::min<int>(std::max<uint32_t>(session->codeSize, 1), 256);
  state =
      "{\"loaded\":true,\"line\":" + std::to_string(line + 1) + ",\"pc\":" + quoted(hex4(r.pc)) +
      ",\"instruction\":" + quoted(instructionText(cpu, r.pc)) + ",\"registers\":[" +
      registerRow("A", r.a, 2) + "," + registerRow("X", r.x, 2) + "," + registerRow("Y", r.y, 2) +
      "," + registerRow("S", r.s, 2) + "," + registerRow("PC", r.pc, 4) +
      "],\"flags\":{\"names\":\"NV-BDIZC\",\"bits\":" + quoted(bits8(r.p)) +
      ",\"letters\":" + quoted(flagLetters(r.p)) + ",\"hex\":" + quoted(hex2(r.p)) +
      "},\"instructions\":" + std::to_string(cpu.instructions) +
      ",\"cycles\":" + std::to_string(cpu.cycles) + ",\"counts\":" +
      quoted(counted(cpu.instructions, "instruction") + ", " + counted(cpu.cycles, "cycle")) +
      ",\"last\":" + quoted(lastInWords(*session)) +
      ",\"ended\":" + (session->ended ? "true" : "false") +
      ",\"end\":" + quoted(session->ended ? endedInWords(*session) : "") +
      ",\"atBreakpoint\":" + (session->breakpoints[r.pc] != 0 ? "true" : "false") +
      ",\"breakpoints\":[" + breakpoints + "],\"views\":[" + view("page zero", 0x0000, 256) + "," +
      view("stack", 0x0100, 256) + "," + view("code", kCodeStart, codeBytes) + "]}";
  return state.c_str();
}

// The benchmark's raw run: the image put at webRawImage() is loaded at load and run from start
// until the program counter stays put; returns the instructions run, the cycles in webRawCycles.
EMSCRIPTEN_KEEPALIVE uint8_t* webRawImage() {
  static uint8_t image[kMemoryBytes];
  return image;
}

static double rawCycles = 0;

EMSCRIPTEN_KEEPALIVE double webRawRun(int size, int load, int start) {
  static Cpu cpu;
  cpu = Cpu{};
  ::load(cpu, static_cast<uint16_t>(load), webRawImage(), static_cast<size_t>(size));
  cpu.r.pc = static_cast<uint16_t>(start);
  while (run(cpu, {.stopWhenStaysPut = true}, 1 << 24) == Stop::limit) {
  }
  rawCycles = static_cast<double>(cpu.cycles);
  return static_cast<double>(cpu.instructions);
}

EMSCRIPTEN_KEEPALIVE double webRawCycles() {
  return rawCycles;
}
}
