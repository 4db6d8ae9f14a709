// Output editing: Fw.d and Iw fields, and whole records under a format.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "cellan/format.hpp"
#include "support/run_helpers.hpp"

using cellan::editInteger;
using cellan::editReal;
using cellan::formatRecords;

namespace {

struct RealCase {
  float value;
  int width, decimals;
  const char* field;  // the whole field, leading blanks included
};

// Each value is the float nearest to the literal; the comments give its
// exact decimal expansion where that decides the digits.
const RealCase kRealCases[] = {
    // The examples of the F editing rule.
    {0.5f, 10, 6, "   .500000"},
    {0.0f, 9, 4, "    .0000"},
    {-0.25f, 5, 2, " -.25"},
    {-0.004f, 5, 2, "  .00"},  // rounds to zero: no sign
    {0.125f, 5, 2, "  .13"},   // an exact tie goes away from zero, not to even
    {123.4567f, 10, 3, "   123.457"},
    {17.0f, 6, 4, "******"},
    // Half away from zero on exact binary ties.
    {0.375f, 4, 2, " .38"},
    {-0.375f, 5, 2, " -.38"},
    {2.5f, 3, 0, " 3."},
    {-2.5f, 4, 0, " -3."},
    {0.5f, 2, 0, "1."},
    // d = 0 and a magnitude that rounds to 0: the single 0 before the point.
    {0.4f, 3, 0, " 0."},
    {-0.4f, 3, 0, " 0."},
    {-0.0f, 5, 2, "  .00"},
    // The float is just below the decimal tie that its literal suggests:
    // 2.67499995..., 1.00499999..., 0.28499999..., 0.99994999...
    {2.675f, 5, 2, " 2.67"},
    {1.005f, 5, 2, " 1.00"},
    {0.285f, 4, 2, " .28"},
    {0.99995f, 6, 4, " .9999"},
    // A carry through every digit.
    {9.9996f, 6, 3, "10.000"},
    {0.9996f, 5, 3, "1.000"},
    {99.5f, 3, 0, "***"},
    // 0.300000667572021484375: the 16-digit step makes the 16th digit a 5,
    // which then rounds the 15th up; the exact value alone would round down.
    {0.3000006675720215f, 18, 15, "  .300000667572022"},
    // 100000002004087734272 keeps only 16 significant digits.
    {1e20f, 25, 1, "  100000002004087700000.0"},
    {-1e20f, 25, 1, " -100000002004087700000.0"},
    // 339999995214436424907732413799364296704
    {3.4e38f, 41, 0, " 339999995214436400000000000000000000000."},
    // 5.9604644775390625e-8 = 2^-24: the 16-digit step rounds the last 5 up.
    {5.9604644775390625e-8f, 26, 23, "  .00000005960464477539063"},
    // The deck values of a typical run.
    {5.4307f, 10, 6, "  5.430700"},
    {1.540598f, 8, 6, "1.540598"},
    {0.01f, 6, 4, " .0100"},
    {90.0f, 10, 6, " 90.000000"},
    {1.0f, 9, 5, "  1.00000"},
    {160.16708f, 10, 3, "   160.167"},
    // Too wide: asterisks, also when only the sign does not fit.
    {1000.0f, 8, 6, "********"},
    {-1000.0f, 9, 3, "-1000.000"},
    {-1000.0f, 8, 3, "********"},
    {-0.5f, 3, 2, "***"},
    {0.5f, 3, 2, ".50"},
    {0.5f, 2, 2, "**"},
    // Values below 2^-100 take the long path of the exact digits.
    {1e-35f, 6, 3, "  .000"},
    {-1e-35f, 6, 3, "  .000"},
    {std::numeric_limits<float>::denorm_min(), 5, 2, "  .00"},
};

TEST(RealEditing, FieldsAsTable) {
  for (const RealCase& c : kRealCases) {
    EXPECT_EQ(editReal(c.value, c.width, c.decimals), c.field)
        << "value " << c.value << " under F" << c.width << "." << c.decimals;
  }
}

// Every float from 0 to 100 in steps of 1/1024 is a short exact binary
// fraction; its two-decimal rounding, half away from zero, is known in
// integer arithmetic, and so is its text without a leading zero.
TEST(RealEditing, ExactBinaryFractionsRoundHalfAwayFromZero) {
  for (int n = -102400; n <= 102400; ++n) {
    const float value = static_cast<float>(n) / 1024.0f;
    // value * 100 = n * 100 / 1024; round half away from zero
    const long long scaled = (std::llabs(n) * 100LL * 2 + 1024) / 2048;
    std::string text = scaled == 0 || n >= 0 ? "" : "-";
    if (scaled >= 100) text += std::to_string(scaled / 100);
    const long long cents = scaled % 100;
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    const std::string field = std::string(8 - text.size(), ' ') + text;
    ASSERT_EQ(editReal(value, 8, 2), field) << "n = " << n;
  }
}

// An independent source of the exact digits: glibc prints a double's
// whole decimal expansion, and a float converts to double exactly. The two
// roundings (16 significant digits, then d decimals, both half away from
// zero) are done here on that digit string.
std::string referenceField(float value, int width, int decimals) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%.150e", std::fabs(static_cast<double>(value)));
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  int exponent = std::atoi(p + 1);
  auto roundAt = [](std::string& d, size_t keep) {  // half away, keeps `keep` digits
    const bool up = keep < d.size() && d[keep] >= '5';
    d.resize(keep);
    if (!up) return false;
    for (size_t i = d.size(); i-- > 0;) {
      if (d[i] != '9') {
        ++d[i];
        return false;
      }
      d[i] = '0';
    }
    d.insert(0, "1");
    return true;
  };
  if (value != 0 && roundAt(digits, 16)) ++exponent, digits.pop_back();
  // Fixed-point digits: integer part and `decimals` fraction digits.
  std::string fixed;               // value * 10^decimals as a digit string, before rounding
  const int point = exponent + 1;  // digits before the decimal point
  if (value == 0) {
    fixed = "0";
  } else if (point >= 0) {
    std::string padded = digits + std::string(static_cast<size_t>(point + decimals + 1), '0');
    fixed = padded.substr(0, static_cast<size_t>(point + decimals + 1));
    roundAt(fixed, static_cast<size_t>(point + decimals));
  } else {
    std::string padded = std::string(static_cast<size_t>(-point), '0') + digits + std::string(40, '0');
    fixed = "0" + padded.substr(0, static_cast<size_t>(decimals + 1));
    roundAt(fixed, static_cast<size_t>(decimals + 1));
  }
  if (fixed.empty()) fixed = "0";
  while (fixed.size() > 1 && fixed[0] == '0') fixed.erase(0, 1);
  const bool zero = fixed == "0";
  if (static_cast<int>(fixed.size()) < decimals + 1)
    fixed.insert(0, static_cast<size_t>(decimals + 1) - fixed.size(), '0');
  std::string integer = fixed.substr(0, fixed.size() - static_cast<size_t>(decimals));
  if (integer == "0" && decimals > 0) integer.clear();
  std::string text =
      (std::signbit(value) && !zero ? "-" : "") + integer + "." + fixed.substr(integer.empty() ? 1 : integer.size());
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

TEST(RealEditing, AgreesWithTheExpansionOfRandomFloats) {
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state;
  };
  for (int i = 0; i < 100000; ++i) {
    // Any sign and mantissa, a binary exponent from 2^-40 to 2^70.
    const std::uint32_t bits = (next() & 0x807FFFFFu) | ((87u + next() % 111u) << 23);
    const float value = std::bit_cast<float>(bits);
    const int decimals = static_cast<int>(next() % 13u);
    ASSERT_EQ(editReal(value, 40, decimals), referenceField(value, 40, decimals))
        << std::hexfloat << value << " under F40." << decimals;
  }
}

TEST(RealEditing, NonFiniteValuesFillTheField) {
  // Nothing the program computes from a valid deck is not finite; the field
  // still has its width, so the columns after it stay where they are.
  EXPECT_EQ(editReal(std::numeric_limits<float>::quiet_NaN(), 8, 2).size(), 8u);
  EXPECT_EQ(editReal(std::numeric_limits<float>::infinity(), 8, 2).size(), 8u);
  EXPECT_EQ(editReal(-std::numeric_limits<float>::infinity(), 2, 0), "**");
}

TEST(IntegerEditing, FieldsAsTable) {
  struct Case {
    std::int32_t value;
    int width;
    const char* field;
  };
  const Case cases[] = {
      {0, 3, "  0"},
      {7, 3, "  7"},
      {-7, 3, " -7"},
      {-99, 3, "-99"},
      {-100, 3, "***"},
      {999, 3, "999"},
      {1000, 3, "***"},
      {10, 1, "*"},
      {19683, 5, "19683"},
      {100000, 5, "*****"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
      {std::numeric_limits<std::int32_t>::min(), 10, "**********"},
      {std::numeric_limits<std::int32_t>::max(), 12, "  2147483647"},
  };
  for (const Case& c : cases) EXPECT_EQ(editInteger(c.value, c.width), c.field) << c.value << " under I" << c.width;
}

TEST(Records, FormatsAsTable) {
  using Records = std::vector<std::string>;
  const std::string title = "SILICON" + std::string(73, ' ');
  struct Case {
    const char* what;
    Records got;
    Records expected;
  };
  const Case cases[] = {
      {"(80X) alone is an empty record", formatRecords("(80X)", {}), {""}},
      {"nX at the end leaves no blanks", formatRecords("('AB',5X)", {}), {"AB"}},
      {"nX before text gives blanks", formatRecords("('AB',5X,'C')", {}), {"AB     C"}},
      {"nX after the last field leaves no blanks", formatRecords("(F5.1,10X)", {1.5f}), {"  1.5"}},
      {"blanks inside a literal stay, trailing ones too",
       formatRecords("(' NO NEED TO GO ON !!!!! ')", {}),
       {" NO NEED TO GO ON !!!!! "}},
      {"/ at the end adds an empty record",
       formatRecords("('   >>>  MULTIPLICITY TEST   <<<',/)", {}),
       {"   >>>  MULTIPLICITY TEST   <<<", ""}},
      {"/ between literals", formatRecords("(' A',/,'  B')", {}), {" A", "  B"}},
      {"// gives an empty record between", formatRecords("('A',/,/,'B')", {}), {"A", "", "B"}},
      {"a literal after the last used field is written",
       formatRecords("(I5,' MATRICES HAVE BEEN TESTED')", {19683}),
       {"19683 MATRICES HAVE BEEN TESTED"}},
      {"a field with no item left stops the record there", formatRecords("('A',I3,'B',I3,'C')", {1}), {"A  1B"}},
      {"a field with no item at the start writes nothing", formatRecords("(I3,' TAIL')", {}), {""}},
      {"the title echo is 81 characters", formatRecords("(' ',20A4)", {std::string_view(title)}), {" " + title}},
      {"three fitting F10.6 under 10X give 60 characters",
       formatRecords("(10X,F10.6,10X,F10.6,10X,F10.6)", {5.4307f, 5.4307f, 5.4307f}),
       {"            5.430700            5.430700            5.430700"}},
      {"a too-wide field leaves the rest of the record alone",
       formatRecords("(F8.6,F8.3)", {1000.0f, 1.5f}),
       {"********   1.500"}},
      {"the limits echo",
       formatRecords("(' H MAXIMUM',I3,5X,'K MAXIMUM',I3,5X,' L MAXIMUM',I3)", {3, 3, 3}),
       {" H MAXIMUM  3     K MAXIMUM  3      L MAXIMUM  3"}},
      {"the d threshold echo",
       formatRecords("(' ONLY THE D VALUES GREATER THAN ',F9.5,' WILL BE PRINTED')", {1.0f}),
       {" ONLY THE D VALUES GREATER THAN   1.00000 WILL BE PRINTED"}},
      {"the theta error echo",
       formatRecords("(' EXPERIMENTAL ERROR ON THETA: ',F6.4)", {0.01f}),
       {" EXPERIMENTAL ERROR ON THETA:  .0100"}},
      {"the separator",
       formatRecords("(' ****************************************************************************** ')", {}),
       {" " + std::string(78, '*') + " "}},
      {"a doubled apostrophe is one apostrophe", formatRecords("(' IT''S')", {}), {" IT'S"}},
      {"left-over items start the list again on a new record", formatRecords("(I3)", {1, 2, 3}), {"  1", "  2", "  3"}},
      {"a record of fields after a /", formatRecords("(I2,/,5X,F5.2)", {4, 0.5f}), {" 4", "       .50"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Records reach the file with CR LF after each, nothing before the first
// or after the last.
TEST(ReportBytes, RecordsEndWithCarriageReturnLineFeed) {
  cellan::testing::ScratchDir dir;
  cellan::DeckFile noDeck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, dir.file("report.txt"), noDeck);
  report.writeRecord("(80X)");
  report.writeRecord("(' A',5X)");
  report.writeRecord("('  >>> BUERGER  TEST <<<',/)");
  report.writeRecord("(I5,' MATRICES HAVE BEEN TESTED')", {27});
  report.close();
  EXPECT_EQ(dir.read("report.txt"), "\r\n A\r\n  >>> BUERGER  TEST <<<\r\n\r\n   27 MATRICES HAVE BEEN TESTED\r\n");
}

}  // namespace

namespace {

using cellan::RecordFormat;

// An item handed to an element of another kind is a programming error of
// the caller, not a value to convert.
TEST(Records, ItemOfTheWrongKindIsALogicError) {
  const std::string_view text = "TEXT";
  EXPECT_THROW(formatRecords("(I3)", {1.5f}), std::logic_error);
  EXPECT_THROW(formatRecords("(F5.2)", {3}), std::logic_error);
  EXPECT_THROW(formatRecords("(A)", {3}), std::logic_error);
  EXPECT_THROW(formatRecords("(20A4)", {1.0f}), std::logic_error);
  EXPECT_THROW(formatRecords("(I3)", {text}), std::logic_error);
  EXPECT_THROW(formatRecords("(I3,F5.2)", {1, 2}), std::logic_error);  // the second item
}

// A description in the program is parsed by the compiler: `compiles<T>` says
// whether T makes a RecordFormat there, so a malformed one is refused
// before the program exists.
template <std::size_t N>
struct Text {
  char chars[N];
  constexpr Text(const char (&s)[N]) { std::copy_n(s, N, chars); }
};
template <int>
struct Constant {};
template <Text T>
constexpr bool compiles = requires { typename Constant<RecordFormat(T.chars).dataElementCount()>; };

static_assert(compiles<"(80X)"> && compiles<"(' IT''S',/)"> && compiles<"(5X,I5,5X,F10.5,' ',20A4,A)">);
static_assert(!compiles<"(I)"> && !compiles<"(F5)"> && !compiles<"(F5.2"> && !compiles<"('AB)"> &&
              !compiles<"(Q)"> && !compiles<"(X)"> && !compiles<"(5I3)"> && !compiles<"(F5.65)">);

// nX is the skip of the element after it, a doubled apostrophe splits the
// literal, and nX at the end is dropped.
constexpr RecordFormat kParsed = "(10X,F10.6,' A''B',5X,/,3X,I2,7X)";
static_assert(kParsed.elements().size() == 5 && kParsed.dataElementCount() == 2);
static_assert(kParsed.elements()[0].kind == cellan::FormatElement::Kind::Real && kParsed.elements()[0].skip == 10 &&
              kParsed.elements()[0].width == 10 && kParsed.elements()[0].decimals == 6);
static_assert(kParsed.textOf(kParsed.elements()[1]) == " A'" && kParsed.textOf(kParsed.elements()[2]) == "B");
static_assert(kParsed.elements()[3].kind == cellan::FormatElement::Kind::NewRecord && kParsed.elements()[3].skip == 5);
static_assert(kParsed.elements()[4].skip == 3 && kParsed.textOf(kParsed.elements()[4]) == "I2");

// Descriptions written in the program are parsed by the compiler; one built
// at run time is parsed by RecordFormat::parse, with the same result, and a
// malformed one is refused there.
TEST(Records, RuntimeParseAgreesAndRefusesMalformedDescriptions) {
  const std::string built = std::string("(5X,I5,5X,") + "F10.5,' A''B',/,2X)";
  EXPECT_EQ(formatRecords(RecordFormat::parse(built), {7, 2.5f}),
            formatRecords("(5X,I5,5X,F10.5,' A''B',/,2X)", {7, 2.5f}));
  EXPECT_EQ(formatRecords(RecordFormat::parse(built), {7, 2.5f}),
            (std::vector<std::string>{"         7        2.50000 A'B", ""}));
  const char* const malformed[] = {"",          "(",       "I3",        "(I)",   "(F5)",      "(F5.)",
                                   "(F5.65)",   "('AB)",   "(Q)",       "(X)",   "(5I3)",     "(2F5.2)",
                                   "(0A4)",     "(A0)",    "(5000X)",   "(I3",   "(I5000)",   "(3000X,3000X,I1)",
                                   "(I1,I1,I1,I1,I1,I1,I1,I1,I1)"};
  for (const char* text : malformed) EXPECT_THROW(RecordFormat::parse(text), std::logic_error) << text;
  EXPECT_NO_THROW(RecordFormat::parse("(I1,I1,I1,I1,I1,I1,I1,I1,80X)"));
}

// The report buffer is written out in pieces; records that span the
// boundaries, and a write larger than the buffer, reach the file whole. The
// report keeps the Fw.d fields it wrote lately and copies them when the
// same value comes again under the same w and d: values that repeat, also
// under other elements and as -0, give the bytes of a fresh conversion.
TEST(ReportBytes, ManyRecordsAndAnOversizedWriteReachTheFileWhole) {
  constexpr const char* kEntry = "(5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4)";
  constexpr const char* kMixed = "(F5.2,F10.4,F5.2,F10.5,F16.9,F17.9)";
  const std::string huge(200000, 'Q');
  std::string expected;
  cellan::testing::ScratchDir dir;
  cellan::DeckFile noDeck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, dir.file("report.txt"), noDeck);
  for (int i = 1; i <= 3000; ++i) {
    const float d = 10.0f / static_cast<float>(i / 7 + 1);
    const float theta = i % 3 == 0 ? d : -d * 3.0f;
    report.writeRecord(kEntry, {i, i % 7 - 3, -i % 5, i % 11, d, theta});
    cellan::appendRecords(expected, kEntry, {i, i % 7 - 3, -i % 5, i % 11, d, theta});
    const float m = static_cast<float>(i % 3 - 1) * (i % 2 ? 1.0f : 0.0f);  // 0 and -0 among them
    report.writeRecord(kMixed, {m, d, -m, theta, d, d});
    cellan::appendRecords(expected, kMixed, {m, d, -m, theta, d, d});
    if (i == 1500) {
      report.writeRecord("(' ',A)", {std::string_view(huge)});
      expected += " " + huge + "\r\n";
    }
  }
  report.close();
  EXPECT_EQ(dir.read("report.txt"), expected);
  EXPECT_GT(expected.size(), 5u << 16);  // several pieces
}

}  // namespace

namespace {

using cellan::RecordFormat;

// A report writes its usual records (one pass, every item used) in a path
// of its own: short integers from a table, Fw.d fields copied from the ones
// kept, literals copied exactly over a pass filled with blanks, and any
// other element handed on to the general interpreter. Every field it writes
// is the field of the editing functions, the first time and when it comes
// again, and so is every field putRecords writes; a literal of any length,
// at the end of its description or before other elements, is itself.
TEST(ReportBytes, UsualRecordsAgreeWithFieldEditingAsTable) {
  struct Write {
    std::string format;
    std::vector<cellan::OutputItem> items;  // at most three
    std::string record;                     // without its end
  };
  std::vector<Write> writes;
  const std::int32_t integers[] = {-2147483647 - 1, -1001, -1000, -999, -100, -99, -10, -9, -1, 0,
                                   1,               9,     10,    99,   100,  999, 1000, 1001, 123456};
  for (int width = 1; width <= 6; ++width)
    for (std::int32_t v : integers)
      writes.push_back({"(2X,I" + std::to_string(width) + ",'|')", {v}, "  " + editInteger(v, width) + "|"});
  // F5.2 and F10.4 as the matrix blocks have them, F20.6 wider than a kept
  // field; -0 and 0 are fields of their own bits.
  const float reals[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.8401f, 120.0f, 90.0f, -1e-9f, 99.995f, 123456.8f};
  for (const char* element : {"F5.2", "F10.4", "F20.6"})
    for (float v : reals) {
      const int width = std::atoi(element + 1);
      const int decimals = std::atoi(std::strchr(element, '.') + 1);
      writes.push_back({std::string("(3X,") + element + ",1X," + element + ")",
                        {v, -v},
                        "   " + editReal(v, width, decimals) + " " + editReal(-v, width, decimals)});
    }
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string text(length, static_cast<char>('A' + length));
    writes.push_back({"('" + text + "')", {}, text});
    writes.push_back({"(4X,'" + text + "',I3,'" + text + "')", {7}, "    " + text + "  7" + text});
  }
  // Elements the usual path hands on: /, A, a wrong kind is a logic error
  // (tested above); and writes that are not usual: fewer or more items.
  writes.push_back({"(F5.2,/,2X,I3)", {1.5f, 4}, " 1.50\r\n    4"});
  writes.push_back({"(1X,A,I2)", {std::string_view("ABC"), 5}, " ABC 5"});
  writes.push_back({"(2X,F5.2,'X',I3)", {2.5f}, "   2.50X"});
  writes.push_back({"(I3)", {1, 2, 3}, "  1\r\n  2\r\n  3"});

  cellan::testing::ScratchDir dir;
  cellan::DeckFile noDeck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, dir.file("report.txt"), noDeck);
  std::string expected;
  auto both = [&](const RecordFormat& format, const std::vector<cellan::OutputItem>& items) {
    const auto n = items.size();
    const cellan::OutputItem* i = items.data();
    std::string general;
    if (n == 0) {
      report.writeRecord(format);
      cellan::appendRecords(general, format, {});
    } else if (n == 1) {
      report.writeRecord(format, {i[0]});
      cellan::appendRecords(general, format, {i[0]});
    } else if (n == 2) {
      report.writeRecord(format, {i[0], i[1]});
      cellan::appendRecords(general, format, {i[0], i[1]});
    } else {
      report.writeRecord(format, {i[0], i[1], i[2]});
      cellan::appendRecords(general, format, {i[0], i[1], i[2]});
    }
    return general;
  };
  for (int time = 0; time < 2; ++time)  // the second time, the Fw.d fields are kept ones
    for (const Write& w : writes) {
      const RecordFormat format = RecordFormat::parse(w.format);
      EXPECT_EQ(both(format, w.items), w.record + "\r\n") << w.format;
      expected += w.record + "\r\n";
    }
  report.close();
  EXPECT_EQ(dir.read("report.txt"), expected);
}

}  // namespace
