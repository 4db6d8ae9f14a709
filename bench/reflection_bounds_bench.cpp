// Whole runs (reflection list only) on the index boxes that take longest:
// limits 999 with long and short axes, oblique and nearly flat cells, and
// thresholds near zero, at zero and below zero. Each run must stay under
// 50 ms: the generation visits only the triples whose d can pass the
// threshold, and the table of 2,000 fills early where many can. The slowest
// are the nearly flat cells whose passing triples form a thin tilted disc
// across the whole box: nearly every (h, k) row is looked at, and few hold
// a triple (at most 1999^2 rows of a few operations each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "program/program.hpp"

namespace {

struct Shape {
  const char* name;
  const char* lengths[3];
  const char* angles[3];
  const char* dMin;  // ten columns
  const char* centring;
};

// Columns 11-20, 31-40, 51-60 of a cell line.
std::string cellLine(const char* label, const char* const (&v)[3]) {
  std::string line = std::string(label) + std::string(60, ' ');
  line.replace(10, 10, std::string(10 - std::string(v[0]).size(), ' ') + v[0]);
  line.replace(30, 10, std::string(10 - std::string(v[1]).size(), ' ') + v[1]);
  line.replace(50, 10, std::string(10 - std::string(v[2]).size(), ' ') + v[2]);
  return line.substr(0, 60) + "\n";
}

std::string deckFor(const Shape& s) {
  std::string deck = std::string("BOUNDS BENCHMARK: ") + s.name + "\n";
  for (const char* sw : {"0", "1", "1", "1", "1", "1"}) deck += std::string(69, ' ') + sw + "\n";
  deck += cellLine("A B C", s.lengths);
  deck += cellLine("ANGLES", s.angles);
  deck += "ERRORS\n";
  deck += "ERR ABC     0.001000            0.001000            0.001000\n";
  deck += "ERR ANG     0.010000            0.010000            0.010000\n";
  std::string limits = "HKL MAX   999          999          999" + std::string(30, ' ');
  const std::string dMin = std::string(s.dMin);
  limits.replace(49, 10, std::string(10 - dMin.size(), ' ') + dMin);
  deck += limits.substr(0, 59) + "\n";
  deck += "WAVELENGTH" + std::string(50, ' ') + "0.001000\n";
  deck += "THETA ERROR" + std::string(49, ' ') + "0.0100\n";
  deck += std::string(69, ' ') + s.centring + "\nFREE LINE\nFREE LINE\n";
  return deck;
}

const Shape kShapes[] = {
    {"LongAxisThreshold0.003", {"3.000000", "90.000000", "5.000000"}, {"96.000000", "90.000000", "120.000000"}, "0.003000", "1"},
    {"LongAxisThreshold0.01", {"3.000000", "90.000000", "5.000000"}, {"96.000000", "90.000000", "120.000000"}, "0.010000", "1"},
    {"ShortAxesNearZero", {"1.000000", "1.000000", "1.000000"}, {"90.000000", "90.000000", "90.000000"}, "0.000001", "4"},
    {"ShortAxesFewPass", {"1.000000", "1.200000", "1.100000"}, {"70.000000", "80.000000", "75.000000"}, "0.060000", "1"},
    {"LongAxesFewPass", {"999.0000", "999.0000", "999.0000"}, {"90.000000", "90.000000", "90.000000"}, "80.000000", "1"},
    {"LongAndShort", {"1.000000", "999.0000", "1.000000"}, {"90.000000", "90.000000", "90.000000"}, "0.700000", "1"},
    {"ObliqueTriclinic", {"4.100000", "6.300000", "7.700000"}, {"64.000000", "117.000000", "101.000000"}, "0.050000", "3"},
    {"AcuteRhombohedral", {"6.000000", "6.000000", "6.000000"}, {"10.000000", "10.000000", "10.000000"}, "0.010000", "1"},
    // Angles summing to just below 360: a flat cell, whose reciprocal axes
    // are nearly parallel; every h and k row is looked at.
    {"FlatRhombohedral", {"6.000000", "6.000000", "6.000000"}, {"119.99999", "119.99999", "119.99999"}, "0.010000", "1"},
    {"FlatRhombohedralFewPass", {"6.000000", "6.000000", "6.000000"}, {"119.99999", "119.99999", "119.99999"}, "3.000000", "1"},
    // c almost in the ab plane: a thin disc of passing triples, tilted.
    {"NearlyFlatThinDisc", {"560.0000", "560.0000", "1.000000"}, {"45.000000", "45.000100", "90.000000"}, "1.000000", "1"},
    {"NearlyFlatWideDisc", {"999.0000", "999.0000", "1.000000"}, {"45.000000", "45.000100", "90.000000"}, "1.000000", "1"},
    {"NearlyFlatFewPass", {"560.0000", "560.0000", "1.000000"}, {"45.000000", "45.000100", "90.000000"}, "40.000000", "1"},
    // One short axis and two long ones: the threshold's surface runs along
    // the lattice plane h = -100, every triple of which has q within 2e-4
    // of 1/dMin^2 (d just below dMin); the plane before it fills the table.
    {"Needle", {"1.000000", "999.0000", "999.0000"}, {"90.000000", "90.000000", "90.000000"}, "0.010000", "1"},
    {"NeedleAlongB", {"999.0000", "1.000000", "999.0000"}, {"90.000000", "90.000000", "90.000000"}, "0.010000", "1"},
    {"NeedleAlongC", {"999.0000", "999.0000", "1.000000"}, {"90.000000", "90.000000", "90.000000"}, "0.010000", "1"},
    // The same with the plane h = -999 on the threshold, all its triples
    // within 2e-6 of 1/dMin^2, and with F centring.
    {"NeedleOuterPlane", {"1.000000", "999.0000", "999.0000"}, {"90.000000", "90.000000", "90.000000"}, "0.001001", "1"},
    {"NeedleF", {"1.000000", "999.0000", "999.0000"}, {"90.000000", "90.000000", "90.000000"}, "0.010000", "4"},
    {"ThresholdZero", {"3.000000", "90.000000", "5.000000"}, {"96.000000", "90.000000", "120.000000"}, "0.000000", "4"},
    {"ThresholdNegative", {"3.000000", "90.000000", "5.000000"}, {"96.000000", "90.000000", "120.000000"}, "-1.000000", "4"},
};

class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cellan-bounds-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WholeRun(benchmark::State& state, const Shape& shape) {
  BenchDir dir;
  std::ofstream(dir.file("deck")) << deckFor(shape);
  const std::vector<std::string> args = {dir.file("deck"), dir.file("report")};
  for (auto _ : state) {
    std::istringstream in("\n\n");
    std::ostringstream out, err;
    if (cellan::runProgram(args, in, out, err) != 0) state.SkipWithError(err.str().c_str());
  }
}

const bool kRegistered = [] {
  for (const Shape& s : kShapes)
    benchmark::RegisterBenchmark((std::string("BoundedReflections/") + s.name).c_str(), WholeRun, s)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
