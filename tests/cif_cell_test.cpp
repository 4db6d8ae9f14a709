// Cells read from CIFs in the forms real files have: uncertainties in
// parentheses or none, "?" and ".", several data blocks, loops before the
// cell, CRLF line ends, a UTF-8 byte-order mark; the lattice letter from
// the space-group symbol or from the symmetry operations; and the errors
// that name the file, the block and the tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellan/cif_cell.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;

namespace {

// The base text: cases below change one piece of it through replaced(), so their search strings
// must match these lines exactly. The block name is what follows data_, here silicon.
const std::string kSilicon =
    "data_silicon\n"
    "_chemical_name_systematic 'silicon'\n"
    "_cell_length_a 5.43102(3)\n_cell_length_b 5.43102(3)\n_cell_length_c 5.43102(3)\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_space_group_name_H-M_alt 'F d -3 m'\n"
    "_diffrn_radiation_wavelength 0.71073\n";

// Changes the first occurrence only, on a copy. If from does not occur, find returns npos and
// std::string::replace throws std::out_of_range, so a stale search string fails the test instead
// of leaving the text unaltered.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

std::string withCrlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct CifCase {
  const char* what;
  std::string cif;
  std::string block;  // --block, "" for all
  std::vector<std::string> blocks;   // the blocks read, in order
  float a;            // of the first
  // 5.43102(3) has an uncertainty of 3 units in the last decimal, 3e-5; 9.8765 has none, so its
  // precision of one unit in the last decimal, 1e-4, stands here.
  float errorA;       // its error: the uncertainty, or the precision written
  bool errorAGiven;
  CentringLetter centring;
  float wavelength;   // 0: none given
};

TEST(CifCell, RealWorldForms) {
  // The symbol is "?", so the centring has to come from the operations: x+1/2, y+1/2, z shifts
  // every point without turning it and gives C. The loops stand before the cell to show that the
  // order of the tags does not matter.
  const std::string monoclinic =
      "data_mono\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "C1 0.1 0.2 0.3\nO1 0.4(2) 0.5 0.6\n"
      "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y, -z'\n'x+1/2, y+1/2, z'\n'-x+1/2, y+1/2, -z'\n"
      "_cell_length_a 9.8765\n_cell_length_b 5.4321\n_cell_length_c 7.2\n"
      "_cell_angle_alpha 90.0\n_cell_angle_beta 101.23(4)\n_cell_angle_gamma 90.0\n"
      "_symmetry_space_group_name_H-M ?\n";
  // data_global holds no cell and must not appear among the blocks read. The second block gets a
  // symbol in place of its "?".
  const std::string twoBlocks = "data_global\n_journal_year 2020\n" + kSilicon + replaced(replaced(monoclinic, "data_mono", "data_second"), "?", "'C 1 2/m 1'");
  // The symbol gives only R; the translations (1/3, 2/3, 1/3) and (2/3, 1/3, 2/3) tell the reverse
  // setting, so here the operations must refine the letter.
  const std::string reverse =
      "data_rev\n_cell_length_a 4.7589(2)\n_cell_length_b 4.7589(2)\n_cell_length_c 12.991(1)\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
      "_space_group_name_H-M_alt 'R -3 c :H'\n"
      "loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x,y,z\n2 x+1/3,y+2/3,z+1/3\n"
      "3 x+2/3,y+1/3,z+2/3\n4 -y,x-y,z\n"
      "loop_\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n1.540598 a1\n1.544426 a2\n";
  // One block is asked for as SECOND and expected as second, so the match has to ignore case.
  const CifCase cases[] = {
      {"uncertainties in parentheses", kSilicon, "", {"silicon"}, 5.43102f, 3e-5f, true, CentringLetter::F, 0.71073f},
      {"no uncertainties, ? for the symbol, the operations' C centring, loops before the cell", monoclinic, "",
       {"mono"}, 9.8765f, 1e-4f, false, CentringLetter::C, 0},
      {"CRLF line ends", withCrlf(kSilicon), "", {"silicon"}, 5.43102f, 3e-5f, true, CentringLetter::F, 0.71073f},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + kSilicon, "", {"silicon"}, 5.43102f, 3e-5f, true, CentringLetter::F,
       0.71073f},
      {"several blocks: each one with a cell", twoBlocks, "", {"silicon", "second"}, 5.43102f, 3e-5f, true, CentringLetter::F,
       0.71073f},
      {"several blocks: --block picks one", twoBlocks, "SECOND", {"second"}, 9.8765f, 1e-4f, false, CentringLetter::C, 0},
      {"a . wavelength is none", replaced(kSilicon, "0.71073", "."), "", {"silicon"}, 5.43102f, 3e-5f, true,
       CentringLetter::F, 0},
      {"a reverse setting shows in the operations; the first of two wavelengths", reverse, "", {"rev"}, 4.7589f, 2e-4f,
       true, CentringLetter::RReverse, 1.540598f},
      {"the older symbol tag, with underscores", replaced(kSilicon, "_space_group_name_H-M_alt 'F d -3 m'", "_symmetry_space_group_name_H-M I_41/a"),
       "", {"silicon"}, 5.43102f, 3e-5f, true, CentringLetter::I, 0.71073f},
  };
  for (const CifCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CifCell> cells = readCifCells(c.cif, "paper.cif", c.block);
    ASSERT_EQ(cells.size(), c.blocks.size());
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].block, c.blocks[i]);
    // source is empty when the block could not be used, with the reason in error; it has to be
    // tested before it is dereferenced.
    ASSERT_TRUE(cells[0].source) << cells[0].error;
    const CellSource& s = *cells[0].source;
    // Exact comparison: the value read must be the same float that the compiler makes of the
    // decimal literal.
    EXPECT_EQ(s.cell[0].value, c.a);
    EXPECT_EQ(s.cell[0].uncertainty.has_value(), c.errorAGiven);
    EXPECT_EQ(s.cell[0].uncertainty.value_or(s.cell[0].precision), c.errorA);
    EXPECT_EQ(s.centring, c.centring);
    EXPECT_EQ(s.wavelength.value_or(0), c.wavelength);
    EXPECT_EQ(s.origin, "paper.cif, block " + c.blocks[0]);
  }
}

// What cannot run is named by file, block and tag.
TEST(CifCell, ErrorsNameTheFileTheBlockAndTheTag) {
  // There are two ways to fail: a fault inside a block comes back as an entry with no source and a
  // message in error, while a file that cannot be parsed or holds no cell makes readCifCells
  // throw.
  struct Case {
    std::string cif;
    std::string error;  // of the first block; "" when the file itself is refused
    std::string refusal;
  };
  const Case cases[] = {
      {replaced(kSilicon, "_cell_length_b 5.43102(3)\n", ""), "paper.cif, block silicon: the tag _cell_length_b is missing", ""},
      {replaced(kSilicon, "_cell_angle_beta 90", "_cell_angle_beta ?"),
       "paper.cif, block silicon: the tag _cell_angle_beta has no value (\"?\")", ""},
      {replaced(kSilicon, "_cell_angle_beta 90", "_cell_angle_beta ."),
       "paper.cif, block silicon: the tag _cell_angle_beta has no value (\".\")", ""},
      {replaced(kSilicon, "_cell_length_c 5.43102(3)", "_cell_length_c 5.43102(3"),
       "paper.cif, block silicon: the tag _cell_length_c holds \"5.43102(3\", which is not a number", ""},
      {replaced(kSilicon, "'F d -3 m'", "'X 1'"),
       "paper.cif, block silicon: the space group \"X 1\" does not begin with a lattice letter", ""},
      {"data_empty\n_journal_year 2020\n", "", "paper.cif: no data block holds a cell (_cell_length_a and the rest)"},
      {"data_x\n_cell_length_a 'unclosed\n", "", "paper.cif: not a CIF that can be read"},
  };
  for (const Case& c : cases) {
    if (!c.refusal.empty()) {
      try {
        readCifCells(c.cif, "paper.cif", "");
        // Reached only if nothing was thrown; without it a file wrongly accepted would pass.
        ADD_FAILURE() << c.refusal;
      } catch (const CellInputError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(c.refusal)) << e.what();
      }
      continue;
    }
    const std::vector<CifCell> cells = readCifCells(c.cif, "paper.cif", "");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_FALSE(cells[0].source);
    EXPECT_EQ(cells[0].error, c.error);
  }
  // Naming a block that the file does not have is also refused by an exception, although its one
  // cell is good.
  EXPECT_THROW(readCifCells(kSilicon, "paper.cif", "other"), CellInputError);
}

// The lattice centring of the symmetry operations: the pure translations.
TEST(CifCell, CentringOfOperations) {
  struct Case {
    std::vector<std::string> operations;
    std::optional<CentringLetter> centring;
  };
  // Only operations that leave x, y and z unturned count: in the B case -x+1/2,y,-z+1/2 has no
  // say. F needs all three half translations, and the two R settings differ in what goes with
  // z+1/3: (2/3, 1/3) or (1/3, 2/3). A translation that fits no letter, such as x+1/2 alone, gives
  // nullopt, and so does an operation that cannot be read: one with two parts, an unknown letter
  // or a zero denominator.
  const Case cases[] = {
      {{"x,y,z", "-x,-y,-z"}, CentringLetter::P},
      {{"x,y,z", "x,y+1/2,z+1/2"}, CentringLetter::A},
      {{"x,y,z", "x+1/2,y,z+1/2", "-x+1/2,y,-z+1/2"}, CentringLetter::B},
      {{"x,y,z", "1/2+x,1/2+y,z"}, CentringLetter::C},
      {{"x,y,z", "x+0.5,y+0.5,z+0.5"}, CentringLetter::I},
      {{"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "x+1/2,y+1/2,z"}, CentringLetter::F},
      {{"x,y,z", "x+2/3,y+1/3,z+1/3", "x+1/3,y+2/3,z+2/3", "-y,x-y,z"}, CentringLetter::R},
      {{"x,y,z", "x+1/3,y+2/3,z+1/3", "x+2/3,y+1/3,z+2/3"}, CentringLetter::RReverse},
      {{"X,Y,Z", "X+1/2, Y+1/2, Z"}, CentringLetter::C},
      {{"x,y,z", "x+1/2,y,z"}, std::nullopt},
      {{"x,y"}, std::nullopt},
      {{"x,y,q"}, std::nullopt},
      // A point with no digit beside it (found by the fuzz target).
      {{"x,y,z", "x+2/3,y+2/3,z.+1/3"}, std::nullopt},
      {{"x,y,z", "x+1/0,y,z"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(centringOfOperations(c.operations), c.centring) << c.operations.back();
}

// A CIF from a paper runs as its cell typed as a deck would: the same
// lattice; several blocks run as a batch of JSON lines; a bad CIF writes
// nothing.
TEST(CifDoor, PaperRunsAndBadFilesWriteNothing) {
  using namespace cellan::testing;
  ScratchDir dir;
  dir.write("paper.cif", kSilicon);
  ProcessConditions limited;
  limited.timeoutSeconds = 60;
  // This run names a report file, so its console must stay empty; the typed cell below names none
  // and its report arrives on the console. That is why the comparison takes report from one and
  // console from the other.
  const RunResult cif = runBinary(dir.path(), "", {"--json", "cif.json", "--cif", "paper.cif", "--dmin", "1.2", "si.report"},
                                  "si.report", limited);
  EXPECT_EQ(cif.status, 0) << cif.diagnostics;
  EXPECT_EQ(cif.console, "");
  const RunResult cell = runBinary(dir.path(), "",
                                   {"--cell", "5.43102(3) 5.43102(3) 5.43102(3) 90 90 90", "--centring", "F",
                                    "--wavelength", "0.71073", "--dmin", "1.2"},
                                   "", limited);
  EXPECT_EQ(cell.status, 0);
  // The same deck but for its title: the same report below line 1.
  EXPECT_EQ(cif.report.substr(cif.report.find("\r\n")), cell.console.substr(cell.console.find("\r\n")));
  EXPECT_NE(dir.read("cif.json").find("\"bravaisType\": \"cF\""), std::string::npos);

  dir.write("two.cif", kSilicon + replaced(kSilicon, "data_silicon", "data_copy"));
  const RunResult batch = runBinary(dir.path(), "", {"--cif", "two.cif"}, "", limited);
  EXPECT_EQ(batch.status, 0) << batch.diagnostics;
  // One line for each block with a cell, each ended by a line feed.
  EXPECT_EQ(std::count(batch.console.begin(), batch.console.end(), '\n'), 2);
  EXPECT_TRUE(batch.console.starts_with("{\"input\":{\"file\":\"two.cif\",\"block\":\"silicon\"}")) << batch.console.substr(0, 100);

  dir.write("bad.cif", replaced(kSilicon, "_cell_length_b 5.43102(3)\n", ""));
  // Both outputs are named, so that the two checks for their absence mean something: a rejected
  // cell must leave neither file behind.
  const RunResult bad = runBinary(dir.path(), "", {"--cif", "bad.cif", "--json", "bad.json", "bad.report"}, "", limited);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.diagnostics, "cellan: bad.cif, block silicon: the tag _cell_length_b is missing\n");
  EXPECT_FALSE(dir.exists("bad.json"));
  EXPECT_FALSE(dir.exists("bad.report"));
}

}  // namespace
