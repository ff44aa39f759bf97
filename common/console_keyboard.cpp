// The Console's keyboard line input: keys decoded from the keyboard's bytes, echoed as typed.
#include <cstdint>

#include "console.h"
#include "fatal.h"
#include "host.h"
#include "way_out.h"

namespace {

constexpr int kLineCapacity = 126;
// How long the rest of an escape sequence or of a UTF-8 character may take to arrive; an
// Escape key alone is followed by nothing within it.
constexpr int kSequenceTimeoutMs = 30;

enum class KeyKind { typed, backspace, enter, none };

struct Key {
  KeyKind kind;
  uint8_t byte = 0;  // the code page 437 byte of a typed key
};

// One byte can be handed back when it turns out to start the next key.
struct KeyReader {
  Console& console;
  int      handedBack = kNoKeyYet;
};

// A record that cannot be stored stops the run before a wait, at the place of its write.
void handOverHeldRecords() {
  Place failedAt{};
  if (const int code = handOverEverythingHeld(failedAt); code != 0) fatalIoStop(code, failedAt);
}

// A keyboard byte, kEndOfInput, or kNoKeyYet after timeoutMs (negative: no limit). The screen
// and the held records are handed over before a read that may wait.
int readByte(KeyReader& keys, int timeoutMs) {
  if (keys.handedBack != kNoKeyYet) {
    int byte        = keys.handedBack;
    keys.handedBack = kNoKeyYet;
    return byte;
  }
  int byte = keyByte(0);
  if (byte == kNoKeyYet && timeoutMs != 0) {
    handOverHeldRecords();
    flush(keys.console);
    byte = keyByte(timeoutMs);
  }
  while (byte == kResumed) {  // stopped and continued: the terminal shows the shell's lines
    forgetTerminal(keys.console);
    flush(keys.console);
    byte = keyByte(timeoutMs);
  }
  if (byte == kInterrupted || host().interruptPending()) interruptStop();
  return byte;
}

// Cursor and function keys: CSI (ESC [ parameters, final byte), SS3 (ESC O x), the Linux
// console's ESC [ [ x, and Alt with a key (ESC x) are swallowed whole.
Key skipEscapeSequence(KeyReader& keys) {
  const Key nothing{KeyKind::none};
  int       next = readByte(keys, kSequenceTimeoutMs);
  if (next == kNoKeyYet) return nothing;
  if (next == '[') {
    bool first = true;
    for (;;) {
      int byte = readByte(keys, kSequenceTimeoutMs);
      if (byte == kNoKeyYet) return nothing;
      if (first && byte == '[') {
        byte = readByte(keys, kSequenceTimeoutMs);
        if (byte == kNoKeyYet || (byte >= 0x20 && byte <= 0x7E)) return nothing;
        keys.handedBack = byte;
        return nothing;
      }
      first = false;
      if (byte >= 0x40 && byte <= 0x7E) return nothing;
      if (byte < 0x20 || byte > 0x3F) {
        keys.handedBack = byte;
        return nothing;
      }
    }
  }
  if (next == 'O') {
    int byte = readByte(keys, kSequenceTimeoutMs);
    if (byte != kNoKeyYet && (byte < 0x20 || byte > 0x7E)) keys.handedBack = byte;
    return nothing;
  }
  if (next < 0x20 || next > 0x7E) keys.handedBack = next;  // Escape alone, then this key
  return nothing;
}

// A UTF-8 character from its lead byte; one without a code page 437 byte is ignored, and so
// is a malformed one.
Key decodeUtf8(KeyReader& keys, int lead) {
  const Key nothing{KeyKind::none};
  int       more;
  uint32_t  codePoint;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more      = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more      = 2;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more      = 3;
    codePoint = lead & 0x07;
  } else {
    return nothing;
  }
  for (int i = 0; i < more; ++i) {
    int byte = readByte(keys, kSequenceTimeoutMs);
    if (byte == kNoKeyYet) return nothing;
    if (byte < 0x80 || byte > 0xBF) {
      keys.handedBack = byte;
      return nothing;
    }
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[more] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
      codePoint > 0x10FFFF) {
    return nothing;
  }
  int byte = cp437ForCodePoint(codePoint);
  if (byte < 32) return nothing;  // none, or a control character
  return {KeyKind::typed, static_cast<uint8_t>(byte)};
}

Key nextKey(KeyReader& keys) {
  Console& console = keys.console;
  int      byte    = readByte(keys, -1);
  // Piped keys end their lines with CR LF: the LF belongs to the Enter of the CR before it.
  bool afterCarriageReturn         = console.lastKeyWasCarriageReturn;
  console.lastKeyWasCarriageReturn = false;
  if (byte == kEndOfInput) return {KeyKind::enter};
  if (byte == 13) {
    console.lastKeyWasCarriageReturn = !host().keyboardIsTerminal();
    return {KeyKind::enter};
  }
  if (byte == 10) return {afterCarriageReturn ? KeyKind::none : KeyKind::enter};
  if (byte == 8 || byte == 127) return {KeyKind::backspace};
  if (byte == 27) return skipEscapeSequence(keys);
  if (byte < 32) return {KeyKind::none};
  if (byte < 128) return {KeyKind::typed, static_cast<uint8_t>(byte)};
  return decodeUtf8(keys, byte);
}

}  // namespace

void waitForLine(Console& console) {
  BoundedString line(kLineCapacity);  // the typed line, discarded at Enter
  KeyReader     keys{console};
  // A record that cannot be stored stops the run here, before the person is asked to go on.
  // Keys from a file or a pipe ask nobody until a read has to wait (readByte).
  if (host().keyboardIsTerminal()) handOverHeldRecords();
  // The screen as it stands at the wait goes into the output; it is handed over when the read
  // has to wait (readByte). With the keys at their end, a run writes its screen in 64 KiB
  // pieces rather than once a page.
  bringUpToDate(console);
  for (;;) {
    Key key = nextKey(keys);
    switch (key.kind) {
      case KeyKind::typed:
        if (line.len < kLineCapacity) {
          line.bytes[line.len++] = key.byte;
          write(console, key.byte);
        }
        break;
      case KeyKind::backspace:
        if (line.len > 0) {
          --line.len;
          write(console, 8);
          write(console, ' ');
          write(console, 8);
        }
        break;
      case KeyKind::enter:
        write(console, 13);
        write(console, 10);
        return;
      case KeyKind::none:
        break;
    }
  }
}
