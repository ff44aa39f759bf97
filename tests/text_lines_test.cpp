// Where text lines end: the splitter fed in pieces of every size agrees with the rule.
#include "text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Split {
  std::vector<std::string> lines;
  size_t                   afterEnd                       = 0;  // bytes after a 1Ah
  bool                     operator==(const Split&) const = default;
};

// The rule on the whole text at once: a line ends at a CR, with one LF right after it; a 1Ah
// ends the text; a last line without its end is a line when it holds a byte.
Split byTheRule(const std::string& text) {
  Split       split;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1a') {
      split.afterEnd = text.size() - i - 1;
      break;
    }
    if (text[i] == '\r') {
      split.lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) split.lines.push_back(line);
  return split;
}

// The splitter fed pieces of piece bytes each.
Split bySplitter(const std::string& text, size_t piece) {
  Split        split;
  std::string  line;
  LineSplitter splitter;
  for (size_t at = 0; at < text.size(); at += piece) {
    const std::vector<uint8_t> bytes(
        text.begin() + static_cast<std::ptrdiff_t>(at),
        text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + piece)));
    if (splitter.ended) {
      split.afterEnd += bytes.size();
      continue;
    }
    size_t used = 0;
    while (used < bytes.size() && !splitter.ended) {
      const LineStretch stretch = nextStretch(splitter, bytes.data() + used, bytes.size() - used);
      line.append(bytes.begin() + static_cast<std::ptrdiff_t>(used),
                  bytes.begin() + static_cast<std::ptrdiff_t>(used + stretch.bytes));
      if (stretch.cut == LineCut::lineEnd) {
        split.lines.push_back(line);
        line.clear();
      } else if (stretch.cut == LineCut::textEnd) {
        split.afterEnd += bytes.size() - used - stretch.bytes - 1;
      }
      used += stretch.used;
    }
  }
  if (!line.empty()) split.lines.push_back(line);
  return split;
}

TEST(LineSplitter, FedInPiecesOfAnySizeGivesTheLinesOfTheRule) {
  // clang-format off
  const std::string cases[] = {
      "",                  "A",                 "A\r\nB",            "A\r\n",
      "A\rB\r",            "A\r\r\nB",          "A\nB\r\n",          "A\r\n\nB",
      "A\r\n\r\n",         "\r\n\r\n\r",        "A\x1a" "B\r\nC",    "A\r\x1a\r",
      "A\r\n\x1a",         "\x1a",              "\n\n\r\n\n",        "AB\r\r\r\n\n\x1a\x1a",
  };
  // clang-format on
  std::vector<std::string> texts(std::begin(cases), std::end(cases));
  std::mt19937             random(18);
  const char               bytes[] = "AB \r\n\x1a\t";
  for (int i = 0; i < 300; ++i) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = bytes[random() % (sizeof bytes - 1)];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const Split expected = byTheRule(text);
    for (size_t piece = 1; piece <= text.size() + 1; ++piece) {
      ASSERT_EQ(bySplitter(text, piece), expected) << testing::PrintToString(text) << " " << piece;
    }
  }
}

TEST(CarriageReturns, FoundInWindowsWhereverTheyStand) {
  // Every position of a CR in the 48-byte window and in the 64-byte one, and none at all.
  for (int at = -1; at < 64; ++at) {
    std::vector<uint8_t> bytes(64, 'x');
    if (at >= 0) bytes[static_cast<size_t>(at)] = kCarriageReturn;
    bytes[static_cast<size_t>((at + 65) % 64)] = kLineFeed;  // an LF is no CR
    std::vector<uint8_t> copied(64, 0);
    const size_t         found = copyWindowToCarriageReturn(copied.data(), bytes.data());
    EXPECT_EQ(found, at >= 0 && at < 48 ? static_cast<size_t>(at) : kNoCarriageReturn) << at;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 48, copied.begin())) << at;
    EXPECT_EQ(carriageReturnsOf64(bytes.data()), at >= 0 ? uint64_t{1} << at : 0) << at;
  }
}

}  // namespace
