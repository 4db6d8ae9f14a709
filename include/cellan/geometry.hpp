// Cell geometry: the values derived from a cell's six parameters (radians,
// cosines, volume, reciprocal cell) and the cell spanned by three new axes.
// Each derived value is computed here from the cell it belongs to and
// handed on; no phase keeps one for the next.
#pragma once

#include "cellan/types.hpp"

namespace cellan {

class ReportFile;

// How the cosines of a reference cell are formed. The input and primitive
// cells take the cosine of the stored radians, (x * 2pi) / 360; the reduced
// cell takes cos(x / 57.29578) of its degrees, as the reduction forms it.
// The two can differ in the last bit, and every later digit follows them.
enum class CosineRule { OfStoredRadians, OfDegrees };

// A cell with the cosines of its angles: everything a transformation and a
// comparison read of their reference cell.
struct CellMetric {
  UnitCell cell;
  float cosAlpha = 0, cosBeta = 0, cosGamma = 0;
};

CellMetric metricOf(const UnitCell& cell, CosineRule rule);

// V = 2abc sqrt(sin S sin(S - alpha) sin(S - beta) sin(S - gamma)), with S
// the half sum of the stored radians.
float cellVolume(const UnitCell& cell);

// a*, b*, c* in 1/angstrom, the cosines of the reciprocal angles and the
// angles in degrees.
struct ReciprocalCell {
  float aStar = 0, bStar = 0, cStar = 0;
  float cosAlphaStar = 0, cosBetaStar = 0, cosGammaStar = 0;
  float alphaStar = 0, betaStar = 0, gammaStar = 0;
};

ReciprocalCell reciprocalOf(const UnitCell& cell, float volume);

struct CellGeometry {
  float volume = 0;
  ReciprocalCell reciprocal;
};

// The direct cell with its errors, the volume and the reciprocal cell, as
// records; returns what it computed.
CellGeometry computeCellMetric(ReportFile& report, const UnitCell& cell, const CellErrors& errors);

// The lengths of the new axes, the cosines of their angles and the angles
// in degrees.
struct TransformedCell {
  float a = 0, b = 0, c = 0;
  float cosAlpha = 0, cosBeta = 0, cosGamma = 0;
  float alpha = 0, beta = 0, gamma = 0;
};

// The user-matrix and primitive-cell path and the per-matrix comparison
// add the terms of a length or a scalar product in different orders.
enum class SumGrouping { Transformation, Comparison };

TransformedCell transformCell(const CellMetric& reference, const Matrix3& m,
                              SumGrouping grouping = SumGrouping::Transformation);

// The section of the cell under the deck's matrix; the cell under analysis
// stays as it is.
TransformedCell applyUserMatrix(ReportFile& report, const CellMetric& reference, const Matrix3& m);

}  // namespace cellan
