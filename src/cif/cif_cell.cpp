// The cell of each data block of a CIF, read with gemmi's CIF parser.
#include "cellan/cif_cell.hpp"

#include <gemmi/cif.hpp>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

namespace cellan {
namespace {

namespace cif = gemmi::cif;

// The order is fixed: readCifCells stores the value of tag i in source.cell[i], lengths first and
// then angles, so reordering would swap parameters without any error.
constexpr std::array<const char*, 6> kCellTags{"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                               "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};

// The first value of a tag, as a pair or in a loop; null when absent.
const std::string* firstValue(cif::Block& block, const char* tag) {
  // The pointer returned leads into the block's own storage, so it holds only while the block
  // lives unchanged. The text is raw, with any quotes still on, which lets callers test for a null
  // before cif::as_string.
  cif::Column column = block.find_values(tag);
  if (!column || column.length() == 0) return nullptr;
  return &column[0];
}

// cif::as_string strips quotes and turns a null ("?" or ".") into an empty string, so a null row
// still takes a place in the result.
std::vector<std::string> allValues(cif::Block& block, const char* tag) {
  std::vector<std::string> out;
  cif::Column column = block.find_values(tag);
  if (!column) return out;
  for (const std::string& v : column) out.push_back(cif::as_string(v));
  return out;
}

// A decimal of digits and at most one point ("1", "0.5", ".5"), all of it.
bool readDecimal(std::string_view text, double& value) {
  // from_chars stops at the first character it cannot use, so the end check is what rejects
  // "1.2.3"; an empty text or a lone point already fails with an error code.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// One coordinate of an operation, "x+1/2", "-y+x", "1/2+z", "x-y+2/3":
// the coefficients of x, y, z and the translation; false when it is not a
// linear expression of that form.
bool readComponent(std::string_view text, std::array<double, 3>& rotation, double& translation) {
  // Each pass of the loop reads one signed term and adds it to a coefficient or to the
  // translation. "-y+x" gives the coefficients (1, -1, 0) and translation 0; "1/2+z" gives (0, 0,
  // 1) and 0.5.
  rotation = {0, 0, 0};
  translation = 0;
  size_t i = 0;
  bool any = false;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    double sign = 1;
    if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
    while (i < text.size() && text[i] == ' ') ++i;
    // A number (decimal or fraction), then perhaps "*" and a letter.
    double number = 1;
    bool hasNumber = false;
    const size_t start = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    if (i > start) {
      hasNumber = true;
      if (!readDecimal(text.substr(start, i - start), number)) return false;
      if (i < text.size() && text[i] == '/') {
        const size_t d = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        double denominator = 0;
        // "1/" fails in readDecimal on the empty text, and "1/0" is refused here before it can
        // make the translation infinite.
        if (!readDecimal(text.substr(d, i - d), denominator) || denominator == 0) return false;
        number /= denominator;
      }
      if (i < text.size() && text[i] == '*') ++i;
    }
    if (i < text.size()) {
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      if (letter == 'x' || letter == 'y' || letter == 'z') {
        rotation[letter - 'x'] += sign * number;
        ++i;
        any = true;
        continue;
      }
    }
    // A term with neither number nor letter is refused, as in "x+". This also guarantees progress:
    // a character such as "a" would otherwise leave i in place and the loop would not end.
    if (!hasNumber) return false;
    translation += sign * number;
    any = true;
  }
  return any;
}

// The tolerance is absolute and also applies to translations in twelfths: 0.3333 gives 3.9996 and
// passes as 4, while 0.333 gives 3.996 and fails.
bool near(double x, double y) { return std::fabs(x - y) < 1e-3; }

}  // namespace

// Collects the translations of operations whose rotation part is the identity and matches the
// whole set against each centring. One operation that cannot be read, or has a translation off the
// twelfths grid, makes the result nullopt, even if its rotation is not the identity. An empty list
// gives P.
std::optional<CentringLetter> centringOfOperations(const std::vector<std::string>& operations) {
  // The pure translations, each reduced to [0, 1) and kept as twelfths.
  std::set<std::array<int, 3>> translations;
  for (const std::string& operation : operations) {
    std::array<std::string_view, 3> parts;
    std::string_view rest(operation);
    for (int k = 0; k < 3; ++k) {
      const size_t comma = rest.find(',');
      if ((k < 2) != (comma != std::string_view::npos)) return std::nullopt;
      parts[k] = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    std::array<int, 3> t{};
    bool identity = true;
    for (int k = 0; k < 3; ++k) {
      std::array<double, 3> row;
      double translation;
      if (!readComponent(parts[k], row, translation)) return std::nullopt;
      for (int j = 0; j < 3; ++j) identity = identity && near(row[j], j == k ? 1 : 0);
      const double twelfths = 12 * (translation - std::floor(translation));
      // The remainder folds a value just under 1 back to 0: a translation of -0.00001 becomes
      // 11.99988 twelfths, rounds to 12 and ends as 0. An ordinary -1/2 becomes 6.
      t[k] = static_cast<int>(std::lround(twelfths)) % 12;
      if (!near(twelfths, std::round(twelfths))) return std::nullopt;
    }
    // The operation x,y,z itself is left out, so a primitive lattice gives an empty set; the set
    // also drops repeats and makes file order irrelevant.
    if (identity && t != std::array<int, 3>{0, 0, 0}) translations.insert(t);
  }
  using T = std::set<std::array<int, 3>>;
  if (translations.empty()) return CentringLetter::P;
  // In twelfths 6 is 1/2, 4 is 1/3 and 8 is 2/3. Equality is with the complete set, so two of the
  // three F translations match nothing and end in nullopt.
  if (translations == T{{0, 6, 6}}) return CentringLetter::A;
  if (translations == T{{6, 0, 6}}) return CentringLetter::B;
  if (translations == T{{6, 6, 0}}) return CentringLetter::C;
  if (translations == T{{6, 6, 6}}) return CentringLetter::I;
  if (translations == T{{0, 6, 6}, {6, 0, 6}, {6, 6, 0}}) return CentringLetter::F;
  if (translations == T{{8, 4, 4}, {4, 8, 8}}) return CentringLetter::R;
  if (translations == T{{4, 8, 4}, {8, 4, 8}}) return CentringLetter::RReverse;
  return std::nullopt;
}

// Faults of the file as a whole throw CellInputError, while faults of one block go into its
// cell.error, so one bad block does not hide the others.
std::vector<CifCell> readCifCells(std::string_view bytes, const std::string& fileName, const std::string& blockName) {
  // A UTF-8 byte-order mark, which some editors put first, is no CIF token.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  cif::Document document;
  try {
    document = cif::read_memory(bytes.data(), bytes.size(), fileName.c_str());
  } catch (const std::exception& e) {
    throw CellInputError(fileName + ": not a CIF that can be read: " + e.what());
  }
  std::vector<CifCell> cells;
  bool named = false;
  for (cif::Block& block : document.blocks) {
    if (!blockName.empty()) {
      if (!gemmi::iequal(block.name, gemmi::to_lower(blockName))) continue;
      named = true;
    } else {
      // One cell tag is enough to keep the block, so that an incomplete cell is reported with its
      // missing tag and not passed over.
      bool anyCellTag = false;
      for (const char* tag : kCellTags) anyCellTag = anyCellTag || firstValue(block, tag) != nullptr;
      if (!anyCellTag) continue;
    }
    CifCell cell;
    cell.block = block.name;
    const std::string origin = fileName + ", block " + block.name;
    CellSource source;
    source.origin = origin;
    source.title = fileName + " DATA_" + block.name;
    cell.error = [&]() -> std::string {
      for (size_t i = 0; i < 6; ++i) {
        const std::string* raw = firstValue(block, kCellTags[i]);
        if (raw == nullptr) return origin + ": the tag " + kCellTags[i] + " is missing";
        // Tested on the raw text, since a quoted "?" is a string in CIF and not a null.
        if (cif::is_null(*raw))
          return origin + ": the tag " + kCellTags[i] + " has no value (\"" + *raw + "\")";
        const std::optional<WrittenNumber> n = readWrittenNumber(cif::as_string(*raw));
        if (!n) return origin + ": the tag " + kCellTags[i] + " holds \"" + *raw + "\", which is not a number";
        source.cell[i] = *n;
      }
      return "";
    }();
    if (cell.error.empty()) {
      // The lattice letter: the Hermann-Mauguin symbol, else the operations.
      std::string symbol;
      for (const char* tag : {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"}) {
        const std::string* raw = firstValue(block, tag);
        if (raw != nullptr && !cif::is_null(*raw)) {
          symbol = cif::as_string(*raw);
          break;
        }
      }
      std::vector<std::string> operations = allValues(block, "_space_group_symop_operation_xyz");
      if (operations.empty()) operations = allValues(block, "_symmetry_equiv_pos_as_xyz");
      // Stays empty both when there are no operations and when they match no centring; the
      // branches below tell the two apart by operations.empty().
      std::optional<CentringLetter> fromOperations;
      if (!operations.empty()) fromOperations = centringOfOperations(operations);
      if (!symbol.empty()) {
        const std::optional<CentringLetter> letter = centringOfHermannMauguin(symbol);
        if (!letter) {
          cell.error = origin + ": the space group \"" + symbol + "\" does not begin with a lattice letter";
        } else {
          source.centring = *letter;
          // A reverse setting shows only in the operations.
          if (*letter == CentringLetter::R && fromOperations.value_or(CentringLetter::P) == CentringLetter::RReverse) source.centring = CentringLetter::RReverse;
        }
      } else if (fromOperations) {
        source.centring = *fromOperations;
        cell.notes.push_back(origin + ": no space-group symbol; the lattice centring comes from the symmetry operations");
      } else if (!operations.empty()) {
        cell.error = origin + ": no space-group symbol, and the symmetry operations show no lattice centring of P, A, "
                              "B, C, I, F or R";
      } else {
        cell.notes.push_back(origin + ": neither a space-group symbol nor symmetry operations; the lattice is taken as P");
      }
      const std::vector<std::string> wavelengths = allValues(block, "_diffrn_radiation_wavelength");
      // An empty first value was null in the file and counts as no wavelength; buildDeck then
      // falls back on kCopperKAlpha1.
      if (!wavelengths.empty() && !wavelengths[0].empty()) {
        const std::optional<WrittenNumber> w = readWrittenNumber(wavelengths[0]);
        if (!w)
          cell.error = origin + ": the tag _diffrn_radiation_wavelength holds \"" + wavelengths[0] +
                       "\", which is not a number";
        else
          source.wavelength = w->value;
        if (wavelengths.size() > 1)
          cell.notes.push_back(origin + ": _diffrn_radiation_wavelength lists " + std::to_string(wavelengths.size()) +
                               " wavelengths; the first, " + wavelengths[0] + ", is used");
      }
    }
    // Filled only for a block without an error, so callers must look at cell.error before using
    // cell.source.
    if (cell.error.empty()) cell.source = std::move(source);
    cells.push_back(std::move(cell));
  }
  if (!blockName.empty() && !named) throw CellInputError(fileName + ": no data block named " + blockName);
  if (cells.empty())
    throw CellInputError(fileName + ": no data block holds a cell (" + std::string(kCellTags[0]) + " and the rest)");
  return cells;
}

}  // namespace cellan
