// The reflection listing: the allowed hkl of the index box with d above
// the threshold, sorted by decreasing d, with their Bragg angles, in groups
// of equal d.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cellan/deck.hpp"
#include "cellan/geometry.hpp"

namespace cellan {

class ReportFile;

struct Reflection {
  std::int32_t h = 0, k = 0, l = 0;
  // Angstrom. Below a negative threshold a forbidden triple is kept with
  // d = threshold / 2, and 0 0 0 with d = 0.
  float d = 0;
  float theta = 0;         // degrees, set by the listing; 0 for an entry not listed
  std::int32_t group = 0;  // the listing's equal-d group, from 1; 0 for an entry not listed
  // False for 0 0 0, which a negative threshold keeps in the table: it sorts
  // and is numbered with the others, but has no Bragg angle and no record.
  bool listed = true;
};

inline constexpr int kReflectionCapacity = 2000;

// The stored reflections, at most kReflectionCapacity of them.
struct ReflectionList {
  std::vector<Reflection> entries;
  bool cut = false;  // a 2001st reflection would have been stored
  std::int32_t count() const { return static_cast<std::int32_t>(entries.size()); }
};

// The listing treats a centring code outside 1 to 4 as primitive, and so
// does every later phase of a run in which the listing ran: the primitive
// cell then takes the identity matrix instead of no matrix at all.
std::int32_t centringAfterListing(std::int32_t centring);

// The section heading, then the reflections of the box in h, k, l order.
ReflectionList generateReflections(ReportFile& report, const ReciprocalCell& reciprocal, const ListingLimits& limits,
                                   std::int32_t centring);

// The listing groups neighbours whose Bragg angles differ by less than
// twice the deck's error on theta.
float thetaWindow(float thetaError);

// The Bragg angle theta in degrees (theta, not two-theta) of a spacing d
// for the wavelength: lambda = 2 d sin(theta). The run fails where
// lambda / 2d lies outside [-1, 1].
float braggAngle(float d, float wavelength);

// Sorts the reflections by decreasing d, computes their Bragg angles and
// writes them in groups; returns the table as listed.
ReflectionList listReflections(ReportFile& report, ReflectionList reflections, float wavelength, float thetaWindow);

}  // namespace cellan
