// The single workspace of a run. Every field starts at zero.
#pragma once

#include <array>
#include <cstdint>

#include "cellan/types.hpp"

namespace cellan {

struct RunState {
  std::array<char, 20> deckFileName{};
  std::array<char, 20> reportFileName{};
  std::array<char, 80> title{};

  RunOptions options;

  UnitCell cell;              // angles: degrees after the deck, radians after the metric
  CellErrors cellErrors;
  CellErrors toleranceErrors;  // copy of cellErrors used by the cell comparison
  std::array<float, 3> cellAnglesDeg{};
  float cosAlpha = 0, cosBeta = 0, cosGamma = 0;

  std::int32_t hMax = 0, kMax = 0, lMax = 0;
  float dMin = 0;
  float wavelength = 0;
  float thetaError = 0;  // twice the deck value once echoed
  std::int32_t centring = 0;
  Matrix3 transformMatrix;

  float volume = 0, halfAngleSum = 0;
  float aStar = 0, bStar = 0, cStar = 0;
  float cosAlphaStar = 0, cosBetaStar = 0, cosGammaStar = 0;
  float alphaStar = 0, betaStar = 0, gammaStar = 0;

  ReflectionTable reflections{};
  std::int32_t reflectionCount = 0;  // number of the next free slot
  std::int32_t swapCount = 0;
  std::int32_t groupNumber = 0;
  std::int32_t groupSize = 0;

  TransformedCell transformedCell;

  IntMatrix3 testMatrix;
  Matrix3 trialMatrix;
  std::int32_t matricesTested = 0;
  std::int32_t cellPreservingCount = 0;
  std::int32_t axisPreservingCount = 0;
  std::array<float, 6> meanCellSums{};  // a, b, c, alpha, beta, gamma
  CellComparison comparison;

  NiggliForm niggli;
  float niggliSign = 0;
  std::int32_t niggliSteps = 0;
  std::int32_t niggliPass = 0;
};

}  // namespace cellan
