// Fuzz target: CComplexPt::DoubleArrToComplexPt on arrays of doubles taken
// from the input, and ComplexPtToDoubleArr on its results.
//
// The input is read as 8-byte doubles (any bit pattern: NaN, infinities,
// values far outside the integer range). Invariants:
//  - accepted (1) exactly for 2 values or an odd count of at least 9; a
//    refusal leaves a clean object; n values give (n - 5) / 2 points;
//  - a line or polygon written back (ComplexPtToDoubleArr) and read again
//    gives the same type, rectangle and point count, every point within one
//    unit (the running sums are truncated).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VTempl.h"

using namespace _mirvo_vi;

namespace {

bool Sane(const CComplexPt& g) {
  // Points far from the origin lose the one-unit bound in double sums.
  for (int p = 0; p < g.GetPartSize(); ++p) {
    const auto* part = g.GetPart(p);
    for (int i = 0; i < part->GetSize(); ++i) {
      if (std::abs(static_cast<long long>(part->GetAt(i).x)) > 1000000000LL ||
          std::abs(static_cast<long long>(part->GetAt(i).y)) > 1000000000LL) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVArray<double, double&> arr;
  const int n = static_cast<int>(size / sizeof(double));
  for (int i = 0; i < n; ++i) {
    double v;
    std::memcpy(&v, data + i * sizeof(double), sizeof v);
    arr.Add(v);
  }
  CComplexPt g;
  const int r = g.DoubleArrToComplexPt(&arr);
  // Seven values (a line of one point) are refused like the shorter forms.
  const bool accepted = n == 2 || (n >= 9 && n % 2 == 1);
  if (r != 1) {
    FUZZ_CHECK(r == 0 && g.GetPartSize() == 0 && g.GetType() == 0, "refusal left %d parts",
               g.GetPartSize());
    FUZZ_CHECK(!accepted, "array of %d values refused", n);
    return 0;
  }
  FUZZ_CHECK(accepted, "array of %d values accepted", n);
  if (n == 2) {
    FUZZ_CHECK(g.GetType() == 1 && g.GetPartSize() == 1 && g.GetPartContentSize(0) == 1,
               "point form");
    return 0;
  }
  FUZZ_CHECK(g.GetPartSize() == 1 && g.GetPartContentSize(0) == (n - 5) / 2,
             "%d values gave %d points", n, g.GetPartContentSize(0));
  const int type = g.GetType();
  if ((type != 2 && type != 3) || !Sane(g)) return 0;
  CVArray<double, double&> again;
  const int w = g.ComplexPtToDoubleArr(&again);
  FUZZ_CHECK(w == again.GetSize() && w == n, "wrote %d of %d values", w, n);
  CComplexPt back;
  FUZZ_CHECK(back.DoubleArrToComplexPt(&again) == 1, "written array does not read");
  FUZZ_CHECK(back.GetType() == type && back.GetPartContentSize(0) == g.GetPartContentSize(0),
             "type or size differs");
  for (int i = 0; i < g.GetPartContentSize(0); ++i) {
    const _VPoint a = g.GetPartPt(0, i), b = back.GetPartPt(0, i);
    FUZZ_CHECK(std::abs(static_cast<long long>(a.x) - b.x) <= 1 &&
                   std::abs(static_cast<long long>(a.y) - b.y) <= 1,
               "point %d: (%d, %d) became (%d, %d)", i, a.x, a.y, b.x, b.y);
  }
  return 0;
}
