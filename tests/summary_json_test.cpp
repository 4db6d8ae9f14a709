// The JSON summary's texts of what a run stores, in both layouts: strings
// escaped byte by byte wherever a byte falls among the blocks the writer
// copies whole, integers on either side of its table of small ones, and
// reflection records stamped from the pieces of the one before, the
// unlisted 0 0 0 left out.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/reflections.hpp"
#include "cellan/summary.hpp"

namespace cellan::testing {
namespace {

// A JSON string as the summary writes one: a quote or a backslash after a
// backslash, a byte outside printable ASCII as \u00XX, the rest as it is.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

template <typename T>
std::string text(T x) {
  char out[64];
  return std::string(out, std::to_chars(out, out + sizeof out, x).ptr);
}

// The summary without its line ends and blanks: the compact layout, where
// no string holds a blank.
std::string withoutBlanks(const std::string& pretty) {
  std::string out;
  for (const char c : pretty)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

// Every byte, alone among plain ones at every place of lines of one and
// about two words of 8 bytes and one and two blocks of 16 long, and lines
// that are one odd byte after another.
TEST(SummaryJson, StringsEscapedAtEveryPlace) {
  RunSummary s;
  for (const std::size_t length : {1, 7, 8, 9, 15, 16, 17, 31, 33, 40})
    for (std::size_t at = 0; at < length; ++at)
      for (int byte = 0; byte < 256; ++byte) {
        std::string line(length, 'x');
        line[at] = static_cast<char>(byte);
        s.deckLines.push_back(line);
      }
  std::string odd;
  for (int byte = 255; byte >= 0; --byte) odd += static_cast<char>(byte);
  s.deckLines.push_back(odd);
  s.deckLines.push_back(std::string(40, '"') + std::string(40, '\\'));
  s.deckLines.push_back("");

  std::string compact = "\"lines\":[", pretty = "\"lines\": [";
  for (std::size_t i = 0; i < s.deckLines.size(); ++i) {
    compact += i ? "," : "";
    compact += jsonString(s.deckLines[i]);
    pretty += i ? ",\n      " : "\n      ";
    pretty += jsonString(s.deckLines[i]);
  }
  compact += "]";
  pretty += "\n    ]";
  EXPECT_NE(summaryJson(s, JsonLayout::Compact).find(compact), std::string::npos);
  EXPECT_NE(summaryJson(s, JsonLayout::Pretty).find(pretty), std::string::npos);
}

// Reflections whose numbers pass 999 and whose indices and groups take the
// integers about the edges of the table and of the digit pairs (the
// numbers count the unlisted 0 0 0, which has no record), and whose
// equal-d groups have one, two and three members.
TEST(SummaryJson, ReflectionRecords) {
  const std::int32_t edges[] = {INT32_MIN, -100000, -10001, -10000, -9999, -1001, -1000, -999, -101, -100,
                                -99,       -11,     -10,    -9,     -1,    0,     1,     9,    10,   11,
                                99,        100,     101,    999,    1000,  1001,  9999,  10000, 10001, INT32_MAX};
  const int n = sizeof edges / sizeof edges[0];
  ReflectionList list;
  int group = 0;
  for (int i = 0; i < 1100;) {
    ++group;
    const int members = group % 3 + 1;
    for (int m = 0; m < members && i < 1100; ++m, ++i) {
      Reflection r;
      r.h = edges[i % n];
      r.k = edges[(i + 7) % n];
      r.l = edges[(i + 13) % n];
      r.d = 12.5f / static_cast<float>(group);
      r.theta = 0.37f * static_cast<float>(group);
      r.group = group % 2 ? group : edges[group % n];
      list.entries.push_back(r);
    }
  }
  list.entries[1] = Reflection{0, 0, 0, 0.0f, 0.0f, 0, false};

  std::string want = "\"reflections\":{\"cut\":false,\"list\":[";
  bool first = true;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const Reflection& r = list.entries[i];
    if (!r.listed) continue;
    if (!first) want += ",";
    first = false;
    want += "{\"number\":" + text(i + 1) + ",\"h\":" + text(r.h) + ",\"k\":" + text(r.k) + ",\"l\":" + text(r.l) +
            ",\"d\":" + text(r.d) + ",\"theta\":" + text(r.theta) + ",\"group\":" + text(r.group) + "}";
  }
  want += "]}";

  RunSummary s;
  s.reflections = list;
  const std::string compact = summaryJson(s, JsonLayout::Compact);
  EXPECT_NE(compact.find(want), std::string::npos);
  EXPECT_EQ(withoutBlanks(summaryJson(s, JsonLayout::Pretty)), compact);
}

}  // namespace
}  // namespace cellan::testing
