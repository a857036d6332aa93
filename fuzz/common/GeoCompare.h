// Comparison of complex points for the geometry fuzz targets.
#ifndef TESSEL_FUZZ_GEOCOMPARE_H
#define TESSEL_FUZZ_GEOCOMPARE_H

#include "vi/com/util/spatial/ComplexPt.h"

namespace fuzzsupport {

// Same parts with the same points, in order (type and rectangle not looked at).
inline bool SameParts(const _mirvo_vi::CComplexPt& a, const _mirvo_vi::CComplexPt& b,
                      int firstPartOfB = 0) {
  if (a.GetPartSize() != b.GetPartSize() - firstPartOfB) return false;
  for (int p = 0; p < a.GetPartSize(); ++p) {
    const auto* pa = a.GetPart(p);
    const auto* pb = b.GetPart(p + firstPartOfB);
    if (pa->GetSize() != pb->GetSize()) return false;
    for (int i = 0; i < pa->GetSize(); ++i) {
      if (pa->GetAt(i).x != pb->GetAt(i).x || pa->GetAt(i).y != pb->GetAt(i).y) return false;
    }
  }
  return true;
}

inline bool SameMBR(const _mirvo_vi::tagMBR& a, const _mirvo_vi::tagMBR& b) {
  return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

}  // namespace fuzzsupport

#endif  // TESSEL_FUZZ_GEOCOMPARE_H
