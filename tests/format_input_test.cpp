// Input conversion: numeric and character fields of one line, and the line
// structure of a deck file (line ends, trailing padding, end of file).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cellan/failure.hpp"
#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "cellan/format.hpp"
#include "support/run_helpers.hpp"

using cellan::FieldError;
using cellan::parseRecord;

namespace {

struct RealCase {
  cellan::RecordFormat format;
  std::string line;
  float expected;
};

TEST(RealInput, FieldsAsTable) {
  const RealCase cases[] = {
      // Implied decimal point: without a point the last d digits are the fraction.
      {"(F10.6)", "         5", 5e-6f},
      {"(F10.6)", "5         ", 5e-6f},
      {"(F10.6)", "       2 5", 25e-6f},
      {"(F10.6)", "5430700", 5.4307f},
      {"(F8.6)", "1540598", 1.540598f},
      {"(F6.4)", "   100", 0.01f},
      {"(F5.2)", "    1", 0.01f},
      {"(F5.2)", "  -50", -0.5f},
      // With a point the value is as written.
      {"(F10.6)", "  2.50    ", 2.5f},
      {"(F10.6)", "       5.0", 5.0f},
      {"(F10.6)", "  5.430700", 5.4307f},
      {"(F10.6)", "90.", 90.0f},
      {"(F10.6)", "     -.5  ", -0.5f},
      {"(F10.6)", "    +3.25 ", 3.25f},
      {"(F10.6)", "1 . 5", 1.5f},
      {"(F10.6)", "0.999999", 0.999999f},
      {"(F10.6)", "170.000015", 170.000015f},
      // Tabs count as blanks.
      {"(F10.6)", "\t5.43\t\t", 5.43f},
      {"(F10.6)", "\t\t\t2\t5", 25e-6f},
      // Exponents: E or D, either case, scaling the value as read.
      {"(F10.6)", "    1.5E2 ", 150.0f},
      {"(F10.6)", "    1.5D2 ", 150.0f},
      {"(F10.6)", "   1.5e-2 ", 0.015f},
      {"(F10.6)", "  1.5d+02 ", 150.0f},
      {"(F10.6)", "    15E1  ", 15e-5f},  // the implied point, then the exponent
      {"(F10.6)", " 1.5 E 2  ", 150.0f},
      // Blank, short and absent fields are 0.
      {"(F10.6)", "          ", 0.0f},
      {"(F10.6)", "", 0.0f},
      {"(F10.6)", "\t", 0.0f},
      {"(60X,F8.6)", "WAVELENGTH", 0.0f},
      {"(60X,F8.6)", std::string(60, ' ') + "1.5", 1.5f},  // the line ends inside the field
      // Underflow passes silently.
      {"(F10.6)", "1.0E-60", 0.0f},
      // Digits beyond float precision are rounded once, to nearest.
      {"(F10.6)", "16777217.", 16777216.0f},
      {"(F10.6)", "16777219.", 16777220.0f},
  };
  for (const RealCase& c : cases) {
    float v = -1.0f;
    FieldError error{};
    ASSERT_TRUE(parseRecord(c.format, c.line, {&v}, error))
        << c.format.text() << " \"" << c.line << "\": " << error.problem;
    EXPECT_EQ(v, c.expected) << c.format.text() << " \"" << c.line << "\"";
  }
}

TEST(IntegerInput, FieldsAsTable) {
  struct Case {
    cellan::RecordFormat format;
    std::string line;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"(I3)", "  7", 7},
      {"(I3)", "7  ", 7},
      {"(I3)", " -7", -7},
      {"(I3)", "+12", 12},
      {"(I3)", "1 2", 12},
      {"(I3)", "\t3\t", 3},
      {"(I3)", "   ", 0},
      {"(I3)", "", 0},
      {"(69X,I1)", std::string(69, 'x') + "4", 4},
      {"(69X,I1)", std::string(69, 'x') + "45", 4},  // one column only
      {"(69X,I1)", std::string(65, 'x'), 0},         // the line ends at column 65
      {"(69X,I1)", std::string(69, 'x') + " ", 0},
      {"(I11)", "-2147483648", -2147483647 - 1},
      {"(I10)", "2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    std::int32_t v = -1;
    FieldError error{};
    ASSERT_TRUE(parseRecord(c.format, c.line, {&v}, error))
        << c.format.text() << " \"" << c.line << "\": " << error.problem;
    EXPECT_EQ(v, c.expected) << c.format.text() << " \"" << c.line << "\"";
  }
}

// A field the rules do not allow: the columns, the element and the text
// found are reported, and nothing is stored.
TEST(NumericInput, BadFieldsAsTable) {
  struct Case {
    cellan::RecordFormat format;
    std::string line;
    int firstColumn, lastColumn;
    const char* element;
    std::string text;
  };
  const std::string three = "(10X,F10.6,10X,F10.6,10X,F10.6)";
  const Case cases[] = {
      {"(10X,F10.6,10X,F10.6,10X,F10.6)", "CELL            5.4x", 11, 20, "F10.6", "      5.4x"},
      {"(10X,F10.6,10X,F10.6,10X,F10.6)", "CELL        5.430700            5.4-3", 31, 40, "F10.6", "  5.4-3"},
      {"(F10.6)", "    1.2.3 ", 1, 10, "F10.6", "    1.2.3 "},
      {"(F10.6)", "     -    ", 1, 10, "F10.6", "     -    "},  // a lone sign
      {"(F10.6)", "     +    ", 1, 10, "F10.6", "     +    "},
      {"(F10.6)", "     .    ", 1, 10, "F10.6", "     .    "},
      {"(F10.6)", "    E5    ", 1, 10, "F10.6", "    E5    "},
      {"(F10.6)", "    1.5E  ", 1, 10, "F10.6", "    1.5E  "},
      {"(F10.6)", "   1.5E+  ", 1, 10, "F10.6", "   1.5E+  "},
      {"(F10.6)", "   1.5E2.0", 1, 10, "F10.6", "   1.5E2.0"},
      {"(F10.6)", "   --1    ", 1, 10, "F10.6", "   --1    "},
      {"(F10.6)", "   1.0E99 ", 1, 10, "F10.6", "   1.0E99 "},  // beyond single precision
      {"(F10.6)", "  0x1p3   ", 1, 10, "F10.6", "  0x1p3   "},
      {"(F10.6)", "   inf    ", 1, 10, "F10.6", "   inf    "},
      {"(F10.6)", "   nan    ", 1, 10, "F10.6", "   nan    "},
      {"(69X,I1)", std::string(69, ' ') + "x", 70, 70, "I1", "x"},
      {"(69X,I1)", std::string(69, ' ') + "-", 70, 70, "I1", "-"},  // a lone sign
      {"(10X,I3,10X,I3,10X,I3,10X,F10.6)", "LIMITS      3          3.0", 24, 26, "I3", "3.0"},
      {"(I3)", " 1e", 1, 3, "I3", " 1e"},
      {"(I10)", "2147483648", 1, 10, "I10", "2147483648"},
      {"(I11)", "-2147483649", 1, 11, "I11", "-2147483649"},
      // After a comma the columns are shifted: the bad field is reported
      // where it really is.
      {"(10X,F10.6,10X,F10.6,10X,F10.6)", "CELL      5.43,XXXXXXXXXX   bad", 26, 35, "F10.6", "   bad"},
  };
  for (const Case& c : cases) {
    float r[3] = {-1, -1, -1};
    std::int32_t n[3] = {-1, -1, -1};
    float last = -1;
    FieldError error{};
    bool ok;
    const std::string format(c.format.text());
    if (format == three)
      ok = parseRecord(c.format, c.line, {&r[0], &r[1], &r[2]}, error);
    else if (format.find("I3,10X,I3") != std::string::npos)
      ok = parseRecord(c.format, c.line, {&n[0], &n[1], &n[2], &last}, error);
    else if (format.find('I') != std::string::npos)
      ok = parseRecord(c.format, c.line, {&n[0]}, error);
    else
      ok = parseRecord(c.format, c.line, {&r[0]}, error);
    ASSERT_FALSE(ok) << c.format.text() << " \"" << c.line << "\"";
    EXPECT_EQ(error.firstColumn, c.firstColumn) << c.line;
    EXPECT_EQ(error.lastColumn, c.lastColumn) << c.line;
    EXPECT_EQ(error.element, c.element) << c.line;
    EXPECT_EQ(error.text, c.text) << c.line;
    EXPECT_FALSE(error.problem.empty()) << c.line;
  }
}

// A comma ends a numeric field and the next element counts from the column
// after it, so every later field of the line moves.
TEST(NumericInput, CommaEndsTheFieldAndShiftsTheColumns) {
  struct Case {
    const char* what;
    std::string line;
    std::array<float, 3> expected;
  };
  //                       1         2         3         4         5         6
  //              123456789012345678901234567890123456789012345678901234567890
  const Case cases[] = {
      {"no comma", "CELL        5.430700            6.000000            7.000000", {5.4307f, 6.0f, 7.0f}},
      // "5.43," in columns 11-15: the second 10X starts at column 16, so the
      // second field is columns 26-35, not 31-40.
      {"5.43, in columns 11-15", "CELL      5.43,          2.0       99999     3.0", {5.43f, 2.0f, 3.0f}},
      {"a comma opening a field gives 0", "CELL      ,XXXXXXXXXX4.0       XXXXXXXXXX5.0", {0.0f, 4.0f, 5.0f}},
      {"a comma in each field", "CELL      1,XXXXXXXXXX2.,XXXXXXXXXX3", {1e-6f, 2.0f, 3e-6f}},
  };
  for (const Case& c : cases) {
    std::array<float, 3> v = {-1, -1, -1};
    FieldError error{};
    ASSERT_TRUE(parseRecord("(10X,F10.6,10X,F10.6,10X,F10.6)", c.line, {&v[0], &v[1], &v[2]}, error))
        << c.what << ": " << error.problem;
    EXPECT_EQ(v, c.expected) << c.what;
  }
  std::int32_t a = -1, b = -1;
  FieldError error{};
  ASSERT_TRUE(parseRecord("(I3,I3)", "1,2", {&a, &b}, error));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST(CharacterInput, TitleGroupsArePaddedOrCut) {
  struct Case {
    std::string line;
    std::string title;
  };
  const std::string eighty = "0123456789" + std::string(70, 'T');
  const Case cases[] = {
      {"SILICON", "SILICON" + std::string(73, ' ')},
      {"", std::string(80, ' ')},
      {eighty + "BEYOND COLUMN 80", eighty},
      {"  LEADING, AND\tTAB", "  LEADING, AND\tTAB" + std::string(62, ' ')},  // a comma is text here
  };
  for (const Case& c : cases) {
    std::array<char, 80> title;
    title.fill('?');
    FieldError error{};
    ASSERT_TRUE(parseRecord("(20A4)", c.line, {std::span<char>(title)}, error));
    EXPECT_EQ(std::string(title.data(), title.size()), c.title);
  }
}

TEST(NumericInput, SkipOnlyFormatAndFilledItemsIgnoreTheRest) {
  FieldError error{};
  EXPECT_TRUE(parseRecord("(80X)", std::string(5000, '#'), {}, error));
  float v = -1;
  EXPECT_TRUE(parseRecord("(60X,F6.4)", std::string(60, ' ') + "0.0100 and then 1.2.3 junk", {&v}, error));
  EXPECT_EQ(v, 0.01f);
}

// ---- The deck file: line ends and the end of the file ----

// Reads every line of `bytes` under (I3) until the deck ends; returns the
// values and the end-of-file diagnostic.
struct DeckLines {
  std::vector<std::int32_t> values;
  std::string endReason;
};

DeckLines readAllLines(const std::string& bytes) {
  cellan::testing::ScratchDir dir;
  dir.write("deck.txt", bytes);
  cellan::DeckFile deck;
  cellan::connectDeckFile(deck, dir.file("deck.txt"));
  DeckLines out;
  for (int i = 0; i < 100; ++i) {
    std::int32_t v = -1;
    try {
      deck.readRecord("(I3)", {&v}, "a test value");
    } catch (const cellan::FileFailure& f) {
      EXPECT_EQ(f.operation, cellan::FileOperation::Read);
      out.endReason = f.reason;
      return out;
    }
    out.values.push_back(v);
  }
  ADD_FAILURE() << "the deck did not end";
  return out;
}

TEST(DeckFile, LineEndsAndTrailingPaddingAsTable) {
  using Values = std::vector<std::int32_t>;
  struct Case {
    const char* what;
    std::string bytes;
    Values values;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"LF", "1\n2\n3\n", {1, 2, 3}},
      {"CR", "1\r2\r3\r", {1, 2, 3}},
      {"CR LF", "1\r\n2\r\n3\r\n", {1, 2, 3}},
      {"mixed", "1\r\n2\n3\r4\n", {1, 2, 3, 4}},
      {"LF CR is two line ends", "1\n\r2\n", {1, 0, 2}},
      {"CR CR LF is two line ends", "1\r\r\n2\n", {1, 0, 2}},
      {"no end after the last line", "1\n2\n3", {1, 2, 3}},
      {"empty lines are lines", "1\n\n\n4\n", {1, 0, 0, 4}},
      {"byte 26 after the last line end", "1\n2\n\x1a", {1, 2}},
      {"byte 26 ending the last line", "1\n2\x1a", {1, 2}},
      {"byte 26 after CR LF", "1\r\n2\r\n\x1a", {1, 2}},
      {"zero bytes at the end", "1\n2\n" + nul + nul + nul, {1, 2}},
      {"zero bytes ending the last line", "1\n2" + nul + nul, {1, 2}},
      {"byte 26 then zero bytes", "1\n2\n\x1a" + nul + nul, {1, 2}},
      {"an empty file", "", {}},
      {"a lone line end", "\n", {0}},
  };
  for (const Case& c : cases) {
    const DeckLines got = readAllLines(c.bytes);
    EXPECT_EQ(got.values, c.values) << c.what;
    EXPECT_NE(got.endReason.find("end of file"), std::string::npos) << c.what << ": " << got.endReason;
  }
}

// A byte 26 or a zero byte that is not at the very end is a character of
// its line, and in a numeric field it is an error.
TEST(DeckFile, PaddingInsideTheFileIsNotIgnored) {
  const DeckLines got = readAllLines(std::string("1\n\x1a\n2\n"));
  EXPECT_EQ(got.values, std::vector<std::int32_t>{1});
  EXPECT_NE(got.endReason.find("line 2 (a test value), columns 1-3 hold \"\\x1A\""), std::string::npos)
      << got.endReason;
}

// The file is read in blocks; a CR LF split across two blocks is still one
// line end.
TEST(DeckFile, CarriageReturnLineFeedAcrossReadBlocks) {
  for (size_t length : {65535u, 65534u, 65536u, 131071u}) {
    const std::string bytes = std::string(length, 'x') + "\r\n7\r\n8\r\n";
    cellan::testing::ScratchDir dir;
    dir.write("deck.txt", bytes);
    cellan::DeckFile deck;
    cellan::connectDeckFile(deck, dir.file("deck.txt"));
    std::int32_t a = -1, b = -1;
    deck.readRecord("(80X)", {}, "a long free line");
    deck.readRecord("(I3)", {&a}, "a");
    deck.readRecord("(I3)", {&b}, "b");
    EXPECT_EQ(a, 7) << length;
    EXPECT_EQ(b, 8) << length;
    EXPECT_EQ(deck.linesRead(), 3);
  }
}

TEST(DeckFile, EndOfFileNamesTheLineExpectedAndWhatItHolds) {
  const DeckLines got = readAllLines("1\n2\n");
  EXPECT_EQ(got.endReason, "end of file: the deck has 2 lines, but line 3 (a test value) must be read");
  EXPECT_EQ(readAllLines("1\n").endReason, "end of file: the deck has 1 line, but line 2 (a test value) must be read");
}

// A field handed to an element of another kind is a programming error of
// the caller; the line is not converted into it.
TEST(NumericInput, ItemOfTheWrongKindIsALogicError) {
  float real = 0;
  std::int32_t integer = 0;
  std::array<char, 4> chars{};
  FieldError error{};
  EXPECT_THROW(parseRecord("(I3)", "  7", {&real}, error), std::logic_error);
  EXPECT_THROW(parseRecord("(F5.2)", " 1.5", {&integer}, error), std::logic_error);
  EXPECT_THROW(parseRecord("(A)", "ABCD", {&integer}, error), std::logic_error);
  EXPECT_THROW(parseRecord("(I3)", "  7", {std::span<char>(chars)}, error), std::logic_error);
}

}  // namespace
