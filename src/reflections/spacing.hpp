// The interplanar spacing of a triple h, k, l, as the reflection generation
// computes it: q = 1/d^2 from the reciprocal metric (International Tables
// for Crystallography, Vol. B, section 1.1.3), summed in a fixed order with
// a 64-bit significand and stored in single precision, then d = 1/sqrt(q)
// from the stored q, stored.
#pragma once

#include <cstdint>

#include "cellan/numeric.hpp"

namespace cellan {

// The reciprocal cell as the reflection generation reads it: a*, b*, c* in
// 1/angstrom and the cosines of alpha*, beta*, gamma*, all stored floats.
struct ReciprocalAxes {
  float aStar = 0, bStar = 0, cStar = 0;
  float cosAlphaStar = 0, cosBetaStar = 0, cosGammaStar = 0;
};

// q = ((((X1 + X2) + X3) + (h a*)^2) + (k b*)^2) + (l c*)^2 with
// X1 = 2 kl b* c* cos(alpha*), X2 = 2 lh c* a* cos(beta*),
// X3 = 2 hk a* b* cos(gamma*), each product formed left to right, the index
// products in 32-bit integers. The terms in h and k alone are the same
// products of the same operands for every l of a row: formed once per row,
// they keep their bits.
class SpacingForm {
 public:
  explicit SpacingForm(const ReciprocalAxes& s)
      : aStar_(widen(s.aStar)),
        bStar_(widen(s.bStar)),
        cStar_(widen(s.cStar)),
        cosAlphaStar_(widen(s.cosAlphaStar)),
        cosBetaStar_(widen(s.cosBetaStar)),
        cosGammaStar_(widen(s.cosGammaStar)) {}

  struct Row {
    std::int32_t h, k;
    Wide x3, ha2, kb2;
  };
  Row row(std::int32_t h, std::int32_t k) const {
    const Wide ha = Wide(h) * aStar_, kb = Wide(k) * bStar_;
    return {h, k, (((Wide(h * k) * aStar_) * bStar_) * cosGammaStar_) * Wide(2), ha * ha, kb * kb};
  }

  // q of the triple (row.h, row.k, l), stored.
  float q(const Row& row, std::int32_t l) const {
    const Wide x1 = (((Wide(row.k * l) * bStar_) * cStar_) * cosAlphaStar_) * Wide(2);
    const Wide x2 = (((Wide(l * row.h) * cStar_) * aStar_) * cosBetaStar_) * Wide(2);
    const Wide lc = Wide(l) * cStar_;
    return store(((((x1 + x2) + row.x3) + row.ha2) + row.kb2) + lc * lc);
  }

 private:
  Wide aStar_, bStar_, cStar_, cosAlphaStar_, cosBetaStar_, cosGammaStar_;
};

// d = 1/sqrt(q) of a stored q, stored: the run fails where q is not
// positive. Each step rounds correctly, so d never grows as q grows.
inline float spacingOfQ(float q) { return store(divide(Wide(1), checkedSqrt(widen(q)))); }

// d of one triple.
inline float spacingOf(const ReciprocalAxes& s, std::int32_t h, std::int32_t k, std::int32_t l) {
  const SpacingForm form(s);
  return spacingOfQ(form.q(form.row(h, k), l));
}

}  // namespace cellan
