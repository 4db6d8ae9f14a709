// Notes: advice on standard error that never changes the report, the
// console output or the exit status. Each case is a deck (the template deck
// with a few columns changed) and the exact notes it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cellan/listing_notes.hpp"
#include "program/program.hpp"
#include "support/run_helpers.hpp"

namespace cellan::testing {
namespace {

std::string readSource(const std::string& relative) {
  std::string path = std::string(CELLAN_SOURCE_DIR) + "/" + relative;
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return s;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
  std::fclose(f);
  return s;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The template deck with `text` put at `line`, `column` (1-based).
struct Edit {
  int line, column;
  std::string text;
};

std::string editedTemplate(const std::vector<Edit>& edits) {
  std::vector<std::string> deck = lines(readSource("examples/template.deck"));
  for (const Edit& e : edits) {
    std::string& l = deck[static_cast<size_t>(e.line - 1)];
    if (l.size() < static_cast<size_t>(e.column - 1) + e.text.size()) l.resize(e.column - 1 + e.text.size(), ' ');
    l.replace(static_cast<size_t>(e.column - 1), e.text.size(), e.text);
  }
  std::string out;
  for (const std::string& l : deck) out += l + "\n";
  return out;
}

std::vector<std::string> noteLines(const std::string& diagnostics) {
  std::vector<std::string> notes;
  for (const std::string& l : lines(diagnostics))
    if (l.rfind("cellan: note: ", 0) == 0) notes.push_back(l.substr(14));
  return notes;
}

// Each run has a scratch directory of its own, named in a diagnostic.
std::string withoutScratchNames(std::string text) {
  for (size_t at; (at = text.find("cellan-test-")) != std::string::npos;) text.erase(at, 18);
  return text;
}

class NotesOn : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("CELLAN_NOTES"); }
};

struct NoteCase {
  const char* what;
  std::vector<Edit> edits;
  int status;
  std::vector<std::string> notes;
};

TEST_F(NotesOn, DeckInputNotes) {
  const NoteCase cases[] = {
      {"a decimal comma ends its field; the later fields move into the labels", {{8, 11, "  5,000000"}}, 1,
       {"line 8, columns 11-20 (a) hold \"  5,000000\": a comma ends a field, so it was read as \"  5\" and every "
        "later field of the line starts one column after the comma; write the decimal point as \".\""}},
      {"a tab before the fields", {{8, 5, "\t"}}, 0,
       {"line 8, column 5 holds a tab, which counts as one column: the fields after it are read from other columns "
        "than an editor shows them; replace the tab by blanks"}},
      {"reals without their points, as old decks wrote them: one note",
       {{8, 11, "    500000"}, {12, 11, "     50000"}}, 0,
       {"line 8, columns 11-20 (a) hold \"    500000\": a real typed without its decimal point is scaled by the "
        "field's 6 decimals, so it was read as 0.5; 1 more field of the deck is typed the same way; type the decimal "
        "point, for example 5.0 for five",
        "the cell was rejected as implausible: a = 0.5 angstrom (line 8, columns 11-20) is shorter than 1 angstrom"}},
      {"a number begun one column early", {{8, 10, "15.4307000"}}, 0,
       {"line 8, column 10 holds the digit \"1\" just before a (columns 11-20), which is not read: the number "
        "probably starts one column early and lost its first digit"}},
      {"a centring code outside 1 to 4, with the reflection list", {{16, 70, "7"}}, 0,
       {"line 16, column 70: the centring code 7 is none of 1 (P), 2 (C), 3 (I) and 4 (F), and the cell is taken "
        "as primitive: the reflection list applies no centring rule and names no centring, and the sections after "
        "it take the code as 1, so that the primitive cell, where it is computed, is the cell itself under the "
        "identity matrix. An R lattice given on hexagonal axes a, c is entered as its primitive rhombohedral cell "
        "with centring 1: a_R = sqrt(3a^2 + c^2)/3, cos alpha_R = (2c^2 - 3a^2)/(2c^2 + 6a^2)"}},
      {"a centring code outside 1 to 4, without the reflection list", {{2, 70, "1"}, {16, 70, "7"}}, 0,
       {"line 16, column 70: the centring code 7 is none of 1 (P), 2 (C), 3 (I) and 4 (F), and the cell is taken "
        "as primitive: where the primitive and Niggli cells are computed, no matrix and no primitive cell are "
        "printed and the reduction starts from the cell as entered. An R lattice given on hexagonal axes a, c is "
        "entered as its primitive rhombohedral cell with centring 1: a_R = sqrt(3a^2 + c^2)/3, cos alpha_R = "
        "(2c^2 - 3a^2)/(2c^2 + 6a^2)"}},
      {"a negative index limit while the list is made", {{13, 11, " -2"}}, 0,
       {"line 13, columns 11-13: the index limit hmax is -2, which leaves no index to list, so the reflection list "
        "is empty; give the largest index as a positive number"}},
      {"a negative index limit without the list", {{13, 11, " -2"}, {2, 70, "1"}}, 0, {}},
      {"a rejected cell names each failing parameter", {{8, 31, "  0.600000"}, {9, 11, "175.000000"}}, 0,
       {"the cell was rejected as implausible: b = 0.6 angstrom (line 8, columns 31-40) is shorter than 1 angstrom; "
        "alpha = 175 degrees (line 9, columns 11-20) is outside 10 to 170 degrees"}},
      {"a clean deck", {}, 0, {}},
  };
  for (const NoteCase& c : cases) {
    // lmax 3, so that the list holds every reflection above the template's
    // threshold (its 0 0 3 at 2.2979 angstrom lies outside 2 2 2) and the
    // index-limits note stays out of these cases
    std::vector<Edit> edits = {{13, 37, "  3"}};
    edits.insert(edits.end(), c.edits.begin(), c.edits.end());
    const RunResult withNotes = runDeck(editedTemplate(edits));
    EXPECT_EQ(withNotes.status, c.status) << c.what;
    EXPECT_EQ(noteLines(withNotes.diagnostics), c.notes) << c.what << "\n" << withNotes.diagnostics;

    // Silenced, the run is the same but for the notes.
    ::setenv("CELLAN_NOTES", "off", 1);
    const RunResult silent = runDeck(editedTemplate(edits));
    ::unsetenv("CELLAN_NOTES");
    EXPECT_EQ(silent.status, withNotes.status) << c.what;
    EXPECT_EQ(silent.report, withNotes.report) << c.what;
    EXPECT_EQ(silent.console, withNotes.console) << c.what;
    EXPECT_TRUE(noteLines(silent.diagnostics).empty()) << c.what;
    std::string rest;
    for (const std::string& l : lines(withNotes.diagnostics))
      if (l.rfind("cellan: note: ", 0) != 0) rest += l + "\n";
    EXPECT_EQ(withoutScratchNames(silent.diagnostics), withoutScratchNames(rest)) << c.what;
  }
}

// Only the matrix test and the centring of a cell on centred axes: the
// template deck with the listing, the user matrix, the reduction and the
// Buerger test switched off.
std::vector<Edit> centredAxes(const char* a, const char* b, const char* c, const char* centring) {
  return {{2, 70, "1"}, {3, 70, "1"}, {5, 70, "1"}, {6, 70, "1"}, {8, 11, a}, {8, 31, b}, {8, 51, c},
          {9, 11, " 90.000000"}, {9, 31, " 90.000000"}, {9, 51, " 90.000000"}, {16, 70, centring}};
}

// What the centring note says of a code outside 1 to 4 is what the report
// shows under either setting of switch 1: the identity matrix after the
// reflection list, no matrix without it.
TEST_F(NotesOn, TheCentringNoteHoldsForBothSettingsOfSwitchOne) {
  const std::string heading = " A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ";
  const auto records = [](const std::vector<Edit>& edits) { return reportRecords(runDeck(editedTemplate(edits)).report); };
  const std::vector<std::string> listed = records({{16, 70, "7"}});
  const auto at = std::find(listed.begin(), listed.end(), heading);
  ASSERT_NE(at, listed.end());
  ASSERT_GE(listed.end() - at, 4);
  EXPECT_EQ(at[1], "                1.00                 .00                 .00");
  EXPECT_EQ(at[2], "                 .00                1.00                 .00");
  EXPECT_EQ(at[3], "                 .00                 .00                1.00");
  const std::vector<std::string> unlisted = records({{2, 70, "1"}, {16, 70, "7"}});
  EXPECT_EQ(std::find(unlisted.begin(), unlisted.end(), heading), unlisted.end());
  EXPECT_NE(std::find(unlisted.begin(), unlisted.end(), "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<"),
            unlisted.end());
}

// The index-limits note: the reflections above the threshold that the box
// leaves out, the largest d among them, and the limits that list them all.
std::string limitsNote(const std::string& limits, const std::string& missing, const std::string& d,
                       const std::string& hkl, const std::string& needed) {
  return "line 13: the reflection list holds only the box of the index limits hmax, kmax, lmax = " + limits + ", and " +
         missing + " with d above the threshold lie outside it, the largest d among them " + d + " angstrom (" + hkl +
         "); index limits of " + needed + " (columns 11-13, 24-26, 37-39) list them all";
}

// Materials of the trial decks: alpha-sulfur (Fddd) with limits 3 3 6 and
// d above 3.0 misses 0 4 0 at 3.2165 angstrom; beta-tin (I4_1/amd) with
// limits 2 2 2 and d above 1.0 misses 3 1 0 at 1.8442. The counts are
// those of an independent count over the box of a/d, b/d, c/d. Only the
// listing: the other sections off.
TEST_F(NotesOn, TheIndexLimitsLeaveOutReflectionsAboveTheThreshold) {
  const auto listing = [](const char* a, const char* b, const char* c, const char* limits, const char* dMin,
                          const char* centring) {
    return std::vector<Edit>{{3, 70, "1"},   {4, 70, "1"},    {5, 70, "1"},    {6, 70, "1"},
                             {8, 11, a},     {8, 31, b},      {8, 51, c},      {9, 11, " 90.000000"},
                             {9, 31, " 90.000000"}, {9, 51, " 90.000000"}, {13, 11, limits}, {13, 24, limits},
                             {13, 37, limits}, {13, 50, dMin}, {16, 70, centring}};
  };
  const NoteCase cases[] = {
      {"alpha-sulfur", [&] {
         std::vector<Edit> e = listing(" 10.464600", " 12.866000", " 24.486000", "  3", "  3.000000", "4");
         e.push_back({13, 37, "  6"});
         return e;
       }(), 0, {limitsNote("3 3 6", "16 allowed reflections", "3.2165", "0 4 0", "3 4 8")}},
      {"beta-tin", listing("  5.831800", "  5.831800", "  3.181700", "  2", "  1.000000", "3"), 0,
       {limitsNote("2 2 2", "180 allowed reflections", "1.8442", "3 1 0", "5 5 3")}},
      {"limits that hold every reflection", listing("  5.831800", "  5.831800", "  3.181700", "  5", "  1.000000", "3"),
       0, {}},
  };
  for (const NoteCase& c : cases) {
    const RunResult r = runDeck(editedTemplate(c.edits));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(noteLines(r.diagnostics), c.notes) << c.what << "\n" << r.diagnostics;
  }
}

// A threshold so small that the box of every reflection above it could not
// be searched gets no note (and no overflow on the way: a fuzzed deck with
// a d threshold of 1.5e-45 once overflowed the reach of an int).
TEST(IndexLimitsNote, ABoxTooLargeToSearchGetsNone) {
  cellan::ListingLimits limits;
  limits.hMax = limits.kMax = limits.lMax = 2;
  limits.wavelength = 0.54906f;
  for (const float dMin : {1.5e-45f, 1e-30f, 1e-4f}) {
    limits.dMin = dMin;
    EXPECT_FALSE(cellan::indexLimitsNote({6, 6, 6, 60, 60, 60}, limits, cellan::kPrimitive).has_value()) << dMin;
  }
}

// The Niggli note: why the printed cell is not the Niggli cell, in the
// cell's terms, and the cell to use instead.
std::string niggliNoteText(const std::string& broken, const std::string& cell, const std::string& rows) {
  return "the printed NIGGLI UNIT CELL is a reduced cell of the same lattice but not its Niggli cell: its angles or "
         "lengths sit exactly on a boundary of the Niggli conditions, where the exact single-precision comparisons "
         "ended the reduction one step early: " +
         broken + ". To compare with tables or with other programs, use the Niggli cell a b c alpha beta gamma = " +
         cell + ", whose axes are the rows " + rows + " in the axes of the printed cell";
}

// The count note, whatever the centring: the printed count against the
// rotations of the lattice within the errors, why they differ, and the
// matrix range that prints the lattice's count.
std::string countNoteText(const std::string& printed, const std::string& type, const std::string& count,
                          const std::string& system, const std::string& why, const std::string& advice) {
  return "the matrix test " + printed + ", but the lattice of this cell and centring is " + type +
         " within the errors (its symmetrised cell lies within them), whose rotations number " + count + " (" +
         system + "): " + why + "; " + advice;
}
std::string centredAxesWhy(const std::string& centring) {
  return "the test takes the " + centring +
         " axes as they stand, and so counts the rotations of the primitive lattice that they span, not those of the "
         "centred lattice";
}
std::string rangeThree(const std::string& count) {
  return "a matrix range of 3 (deck line 7, column 70) runs the test on the reduced cell, which prints " + count;
}

// Errors of 0 on the angles that the symmetry fixes: copper and tungsten.
std::vector<Edit> withAngleErrorsZero(std::vector<Edit> e) {
  e.push_back({12, 11, "  0.000000"});
  e.push_back({12, 31, "  0.000000"});
  e.push_back({12, 51, "  0.000000"});
  return e;
}

TEST_F(NotesOn, LatticeNotes) {
  const NoteCase cases[] = {
      {"graphite on its C-centred orthohexagonal axes", centredAxes("  2.464000", "  4.267800", "  6.711000", "2"), 0,
       {countNoteText("printed 4 matrices", "hP", "12", "hexagonal", centredAxesWhy("C-centred"), rangeThree("12"))}},
      {"a C-centred orthorhombic lattice with a = c", centredAxes("  5.000000", "  7.000000", "  5.000000", "2"), 0,
       {countNoteText("printed 8 matrices", "oC", "4", "orthorhombic", centredAxesWhy("C-centred"), rangeThree("4"))}},
      {"silicon on body-centred tetragonal axes", centredAxes("  3.840300", "  3.840300", "  5.431000", "3"), 0,
       {countNoteText("printed 8 matrices", "cF", "24", "cubic", centredAxesWhy("body-centred"), rangeThree("24"))}},
      {"copper, F, angle errors 0", withAngleErrorsZero(centredAxes("  3.614900", "  3.614900", "  3.614900", "4")),
       0, {}},
      {"tungsten, I, angle errors 0", withAngleErrorsZero(centredAxes("  3.165200", "  3.165200", "  3.165200", "3")),
       0, {}},
      // on the reduced cell, 60 degree angles that single precision cannot
      // rotate exactly: the deferred test counts 2, the lattice is cubic
      {"copper, F, angle errors 0, range 3", [] {
         std::vector<Edit> e = withAngleErrorsZero(centredAxes("  3.614900", "  3.614900", "  3.614900", "4"));
         e.push_back({7, 70, "3"});
         return e;
       }(), 0,
       {countNoteText("on the reduced cell printed 2 matrices", "cF", "24", "cubic",
                      "the test's single-precision rounding moves a rotated cell by more than errors this small allow "
                      "(errors of 0, or below about 1e-5, on deck lines 11 and 12); errors of a few units of the last "
                      "decimal to which the cell is known let it count them",
                      "cellan --lattice lists the lattices nearby, with their deviations and their misfits in units "
                      "of the errors")}},
      // a monoclinic P cell entered as (a+b, b, c): the two-fold about b
      // takes a+b to -a+b = -(a+b) + 2b, an entry of 2
      {"a monoclinic P cell that is not reduced, range 1", [] {
         std::vector<Edit> e = centredAxes("  7.810250", "  6.000000", "  7.000000", "1");
         e.push_back({9, 31, " 96.383000"});
         e.push_back({9, 51, " 39.806000"});
         return e;
       }(), 0,
       {countNoteText("printed 1 matrix", "mP", "2", "monoclinic",
                      "the axes as entered are not reduced, and on them some of the lattice's rotations need entries "
                      "beyond -1 to 1",
                      rangeThree("2"))}},
      // errors that a cube fits within, while rotated cells differ by more
      {"an F cell that fits a cube within its errors", [] {
         std::vector<Edit> e = centredAxes(" 12.000000", " 12.200000", " 12.100000", "4");
         e.push_back({9, 11, " 89.000000"});
         e.push_back({9, 51, " 92.000000"});
         e.push_back({11, 11, "  0.250000"});
         e.push_back({11, 31, "  0.250000"});
         e.push_back({11, 51, "  0.250000"});
         e.push_back({12, 11, "  3.500000"});
         e.push_back({12, 31, "  3.500000"});
         e.push_back({12, 51, "  3.500000"});
         return e;
       }(), 0,
       {countNoteText("printed 20 matrices", "cF", "24", "cubic",
                      "the test compares each rotated cell with the cell, so that two errors add up, where the "
                      "lattice's symmetrised cell needs to lie within one; near a higher symmetry the two rules part",
                      "cellan --lattice lists the lattices nearby, with their deviations and their misfits in units "
                      "of the errors")}},
      {"the deferred test counts on the reduced cell", [] {
         std::vector<Edit> e = centredAxes("  3.840300", "  3.840300", "  5.431000", "3");
         e.push_back({7, 70, "3"});
         return e;
       }(), 0,
       {niggliNoteText("with 2ac cos beta = -a^2 the Niggli cell has gamma = 90; with 2ab cos gamma = -a^2 the "
                       "Niggli cell has beta = 90",
                       "3.8403 3.8403 3.8403 60.0000 60.0000 60.0000", "(-1 0 0), (0 1 0), (-1 0 -1)")}},
      {"a conventional centred cell", centredAxes("  5.430700", "  5.430700", "  5.430700", "4"), 0, {}},
  };
  for (const NoteCase& c : cases) {
    const RunResult r = runDeck(editedTemplate(c.edits));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(noteLines(r.diagnostics), c.notes) << c.what << "\n" << r.diagnostics;
  }
}

// The gallery decks are clean: no input note. The Niggli note comes where
// the printed cell sits on a boundary of the Niggli conditions, and names
// the cell cctbx, gemmi and spglib give.
TEST_F(NotesOn, GalleryDecks) {
  auto boundary = [](const std::string& broken, const std::string& cell, const std::string& rows) {
    return niggliNoteText(broken, cell, rows);
  };
  // a hexagonal or C-centred cell entered with exact right angles
  const std::string rightAngles =
      "with alpha and beta at 90 degrees the Niggli cell has no acute angle, but gamma is acute, as the "
      "single-precision cosine of 90 degrees, -4.4e-8, is not 0";
  const std::string flipped = "(1 0 0), (0 -1 0), (0 0 -1)";
  const struct {
    const char* name;
    std::vector<std::string> notes;
  } cases[] = {
      {"alpha-iron", {}},
      {"alpha-uranium", {boundary(rightAngles, "2.8537 3.2632 4.9548 90.0000 90.0000 115.9286", flipped)}},
      {"corundum", {}},
      {"forsterite", {}},
      {"gypsum", {}},
      {"kyanite", {limitsNote("1 1 1", "20 allowed reflections", "3.7688", "1 -2 0", "2 2 1")}},
      {"magnesium",
       {limitsNote("2 2 3", "2 allowed reflections", "1.3026", "0 0 4", "2 2 4"),
        boundary(rightAngles, "3.2094 3.2094 5.2105 90.0000 90.0000 120.0000", flipped)}},
      {"quartz",
       {limitsNote("2 2 2", "2 allowed reflections", "1.8017", "0 0 3", "2 2 3"),
        boundary(rightAngles, "4.9134 4.9134 5.4052 90.0000 90.0000 120.0000", flipped)}},
      {"rutile", {}},
      {"silicon", {limitsNote("3 3 3", "78 allowed reflections", "1.3577", "4 0 0", "5 5 5")}},
      {"sodium-chloride", {}},
      {"template", {limitsNote("2 2 2", "12 allowed reflections", "2.2979", "0 0 3", "2 2 3")}},
      {"zircon", {boundary("with a = b the Niggli cell has |cos alpha| <= |cos beta|, which these angles do not; with "
                           "|a + b + c| = c (a^2 + b^2 + 2bc cos alpha + 2ac cos beta + 2ab cos gamma = 0) the Niggli "
                           "cell has 2a^2 + 4ac cos beta + 2ab cos gamma <= 0",
                           "5.5450 5.5450 5.5450 106.9015 106.9015 114.7427", "(0 1 0), (0 0 1), (1 0 0)")}},
  };
  for (const auto& c : cases) {
    const RunResult r = runDeck(readSource(std::string("examples/") + c.name + ".deck"));
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(noteLines(r.diagnostics), c.notes) << c.name;
    EXPECT_EQ(withoutNotes(r.diagnostics), "") << c.name;
  }
}

// The failure's diagnostic keeps its first two lines and names the deck
// value to fix; notes come before it.
TEST_F(NotesOn, ArithmeticFailuresNameTheDeckValue) {
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    std::string causeLine;
  };
  const Case cases[] = {
      {"a d threshold below half the wavelength", {{13, 11, "  9"}, {13, 24, "  9"}, {13, 37, "  9"}, {13, 50, "  0.500000"}},
       "- line 13, columns 50-59: the d threshold 0.5 angstrom is below half the wavelength 1.540598 angstrom of "
       "line 14 (columns 61-68), and a reflection with d below half the wavelength has no Bragg angle; raise the "
       "threshold to at least 0.770299"},
      {"matrix range 0", {{7, 70, "0"}},
       "- line 7, column 70: the matrix range 0 tests no matrix, so the mean cell of the matching matrices is 0/0; "
       "use 1 or 2"},
      {"errors that lose the identity", {{9, 11, "101.700000"}, {12, 11, "  0.000000"}, {12, 31, "  0.000000"}, {12, 51, "  0.000000"}},
       "- lines 11-12: no matrix, not even the identity, reproduces the cell within the errors 0.005, 0.005, 0.005 "
       "angstrom and 0, 0, 0 degrees, so their mean cell is 0/0; errors below about 0.00001 lose even the identity, so "
       "give two or three standard uncertainties"},
      {"angles that span no cell", {{9, 11, " 60.000000"}, {9, 31, " 60.000000"}, {9, 51, "150.000000"}},
       "- line 9: the angles alpha, beta, gamma = 60, 60, 150 degrees describe no cell (each angle must be less than "
       "the sum of the other two, and the three less than 360 degrees together)"},
  };
  for (const Case& c : cases) {
    const RunResult r = runDeck(editedTemplate(c.edits));
    EXPECT_EQ(r.status, 1) << c.what;
    const std::vector<std::string> l = lines(r.diagnostics);
    ASSERT_GE(l.size(), 4u) << c.what << r.diagnostics;
    EXPECT_EQ(l[l.size() - 4], "") << c.what;
    EXPECT_EQ(l[l.size() - 3].rfind("run-time error 2001: arithmetic failure: ", 0), 0u) << c.what;
    EXPECT_EQ(l[l.size() - 2].rfind("- ", 0), 0u) << c.what;
    EXPECT_EQ(l.back(), c.causeLine) << c.what;
  }
}

// A console answer longer than its 20-character field opens the file of its
// first 20 characters; the note names it before the failure to open it, on
// one line: a control character typed into the answer is shown escaped.
TEST_F(NotesOn, ConsoleAnswerCutToItsField) {
  struct Case {
    std::string answer, shownAnswer, shownFile, openedFile;
  };
  const Case cases[] = {
      {"subdirectory_long/sr.deck", "subdirectory_long/sr.deck", "subdirectory_long/sr", "subdirectory_long/sr"},
      {"subdirectory\rlong\x1b[2J\t.deck", "subdirectory\\x0Dlong\\x1B[2J\\t.deck", "subdirectory\\x0Dlong\\x1B[2",
       "subdirectory\rlong\x1b[2"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.answer + "\n\n");
    std::ostringstream out, err;
    EXPECT_EQ(runProgram({}, in, out, err), 1);
    const std::vector<std::string> l = lines(err.str());
    ASSERT_GE(l.size(), 3u) << err.str();
    EXPECT_EQ(l[0], "cellan: note: the answer \"" + c.shownAnswer +
                        "\" to the deck file name prompt is longer than the 20 characters of a name field, so the file \"" +
                        c.shownFile +
                        "\" was used; give a longer path as a command-line argument and answer the prompt with a blank "
                        "line");
    EXPECT_EQ(l[2], "run-time error 1001: OPEN(" + c.openedFile + ")") << err.str();
  }
}

}  // namespace
}  // namespace cellan::testing
