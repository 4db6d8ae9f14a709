// A cell as crystallographers keep it (six parameters with their standard
// uncertainties, a lattice letter, perhaps a wavelength), and the deck that
// runs it: the centrings the deck cannot express recast, the missing
// errors and the index limits chosen, each with a note where the deck
// says something the input did not.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/deck.hpp"

namespace cellan {

// A cell that cannot be made into a deck; what() names where it came from
// and what is wrong, one line.
class CellInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number as written: "5.4307(2)" is 5.4307 with the standard uncertainty
// 0.0002; "5.4307" has none, and its precision (one unit of its last digit)
// 0.0001.
struct WrittenNumber {
  float value = 0;
  float precision = 0;                 // one unit of the last digit written
  std::optional<float> uncertainty;    // the digits in parentheses, on the same scale
  std::string text;                    // as written
};

// A number with an optional uncertainty in parentheses: digits with an
// optional sign, point and exponent (E or e). Null for anything else.
std::optional<WrittenNumber> readWrittenNumber(std::string_view text);

// The lattice letters: P, A, B, C, I, F, and R on hexagonal axes (obverse
// or reverse) or on rhombohedral axes.
enum class CentringLetter { P, A, B, C, I, F, R, RReverse };

// A Hermann-Mauguin symbol's lattice letter ("P 21/c", "F_d_-3_m", "R -3 m
// :H", "'I 41/a'"); null when the symbol begins with none.
std::optional<CentringLetter> centringOfHermannMauguin(std::string_view symbol);

// The cell to run, as the input gave it.
struct CellSource {
  std::string title;                   // line 1 of the deck (cut to 80 characters)
  std::string origin;                  // where it came from, for notes and errors ("--cell", "a.cif, block x")
  std::array<WrittenNumber, 6> cell;   // a, b, c, alpha, beta, gamma
  std::array<std::string_view, 6> names{"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                        "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  std::optional<std::array<float, 6>> errors;  // given apart (--errors); else the uncertainties or precisions
  CentringLetter centring = CentringLetter::P;
  std::optional<float> wavelength;     // angstrom; Cu K-alpha1 when absent
  std::optional<float> dMin;           // angstrom; half the wavelength when absent
  std::optional<std::array<std::int32_t, 3>> limits;  // hmax, kmax, lmax; every d above dMin when absent
  std::int32_t range = 1;
  bool reflectionList = true;          // switch 1
};

// The six numbers "a b c alpha beta gamma" (blanks or commas between them,
// each with an optional uncertainty in parentheses) of --cell and of a
// --cells line, which may add a seventh word, the lattice letter.
CellSource readCellText(std::string_view text, const std::string& origin);

// Six plain numbers (the errors of --errors, the limits of --limits).
std::vector<float> readNumbers(std::string_view text, std::size_t count, const std::string& what);

// Cu K-alpha1, angstrom (Hoelzer et al. 1997).
inline constexpr float kCopperKAlpha1 = 1.540598f;
inline constexpr float kDefaultThetaError = 0.01f;

struct BuiltDeck {
  DeckHead head;                   // the values the deck holds
  DeckTail tail;
  std::string deck;                // its 23 lines
  std::vector<std::string> notes;  // what was done to the input to make it
};

// Everything on, at the given range; the centring recast where the deck's
// codes (P, C, I, F) cannot express it; the user matrix takes the deck's
// axes back to the input's. Throws CellInputError.
BuiltDeck buildDeck(const CellSource& source);

}  // namespace cellan
