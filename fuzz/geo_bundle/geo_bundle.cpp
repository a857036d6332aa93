// Fuzz target: CComplexPt::SGeoToComplexPt and DoubleArrToComplexPt on
// bundles built from the input.
//
// The input chooses the bundle: whether "bound", "type" and "elements" are
// present and of which value type, the element bundles and their "points"
// (double arrays of any length and any values: NaN, infinities, values far
// outside the integer range). Invariants:
//  - SGeoToComplexPt returns 1 exactly when "type" is present and
//    "elements" holds a bundle array, else 0;
//  - one part per element whose "points" is a double array of more than
//    three values: 1 + (values / 2) points, one more for a polygon ring that
//    it closes; its second point is the relative origin, and a closed
//    polygon ring ends on it;
//  - DoubleArrToComplexPt on the same arrays never misbehaves.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

using namespace _mirvo_vi;

namespace {

double PickDouble(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int>(-1000, 1000) / 4.0;
    case 1: return in.ConsumeFloatingPoint<double>();
    case 2: return in.ConsumeIntegralInRange<int>(-180, 180);
    default: {
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
}

void PickArray(FuzzedDataProvider& in, CVArray<double, double&>& out) {
  const int n = in.ConsumeIntegralInRange<int>(0, 24);
  for (int i = 0; i < n; ++i) {
    double v = PickDouble(in);
    out.Add(v);
  }
}

// Puts a value of a fuzz-chosen type under key (or nothing).
void PutSomething(FuzzedDataProvider& in, CVBundle& b, const CVString& key, int preferred) {
  const int kind = in.ConsumeBool() ? preferred : in.ConsumeIntegralInRange<int>(0, 8);
  switch (kind) {
    case CVBundle::kBool: b.SetBool(key, in.ConsumeBool()); break;
    case CVBundle::kNumber: b.SetDouble(key, PickDouble(in)); break;
    case CVBundle::kString: b.SetString(key, CVString("3")); break;
    case CVBundle::kBundle: b.SetBundle(key, CVBundle()); break;
    case CVBundle::kDoubleArray: {
      CVArray<double, double&> a;
      PickArray(in, a);
      b.SetDoubleArray(key, a);
      break;
    }
    case CVBundle::kStringArray: {
      CVArray<CVString, CVString&> a;
      CVString s("1");
      a.Add(s);
      b.SetStringArray(key, a);
      break;
    }
    case CVBundle::kBundleArray: {
      CVArray<CVBundle, CVBundle&> a;
      CVBundle e;
      a.Add(e);
      b.SetBundleArray(key, a);
      break;
    }
    case CVBundle::kHandle: b.SetHandle(key, nullptr); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const CVString boundKey("bound"), typeKey("type"), elementsKey("elements"), pointsKey("points");
  CVBundle b;
  PutSomething(in, b, boundKey, CVBundle::kDoubleArray);
  if (in.ConsumeIntegralInRange<int>(0, 3) != 0) {
    b.SetInt(typeKey, in.ConsumeIntegralInRange<int>(-1, 4));
  } else {
    PutSomething(in, b, typeKey, CVBundle::kNumber);
  }
  const bool withElements = in.ConsumeIntegralInRange<int>(0, 5) != 0;
  int expectParts = 0;
  if (withElements) {
    CVArray<CVBundle, CVBundle&> elements;
    const int count = in.ConsumeIntegralInRange<int>(0, 6);
    for (int e = 0; e < count; ++e) {
      CVBundle el;
      PutSomething(in, el, pointsKey, CVBundle::kDoubleArray);
      const auto* pts = el.GetDoubleArray(pointsKey);
      if (pts != nullptr && pts->GetSize() > 3) ++expectParts;
      elements.Add(el);
    }
    b.SetBundleArray(elementsKey, elements);
  } else {
    PutSomething(in, b, elementsKey, CVBundle::kString);
  }

  CComplexPt g;
  const int r = g.SGeoToComplexPt(&b);
  const bool ok = b.ContainsKey(typeKey) && b.GetBundleArray(elementsKey) != nullptr;
  FUZZ_CHECK(r == (ok ? 1 : 0), "SGeoToComplexPt returned %d", r);
  if (r == 1) {
    FUZZ_CHECK(g.GetType() == b.GetInt(typeKey), "type %d, bundle %d", g.GetType(),
               b.GetInt(typeKey));
    FUZZ_CHECK(g.GetPartSize() == expectParts, "%d parts, expected %d", g.GetPartSize(),
               expectParts);
    const auto* elements = b.GetBundleArray(elementsKey);
    int p = 0;
    for (int e = 0; e < elements->GetSize(); ++e) {
      const auto* pts = (*elements)[e].GetDoubleArray(pointsKey);
      if (pts == nullptr || pts->GetSize() <= 3) continue;
      const int pairs = pts->GetSize() / 2;
      const int got = g.GetPartContentSize(p);
      const bool closed = g.GetType() == 3 && got == pairs + 2;
      FUZZ_CHECK(got == pairs + 1 || closed, "part %d: %d points for %d pairs", p, got, pairs);
      const _VPoint origin = g.GetPartPt(p, 1);
      if (g.GetType() == 3) {
        const _VPoint last = g.GetPartPt(p, got - 1);
        FUZZ_CHECK(last.x == origin.x && last.y == origin.y, "ring %d not closed", p);
      }
      ++p;
    }
  }
  // The arrays of the bundle in the double-array form.
  const auto* bound = b.GetDoubleArray(boundKey);
  if (bound != nullptr) {
    CVArray<double, double&> copy;
    for (int i = 0; i < bound->GetSize(); ++i) {
      double v = (*bound)[i];
      copy.Add(v);
    }
    CComplexPt d;
    const int rd = d.DoubleArrToComplexPt(&copy);
    FUZZ_CHECK(rd == 0 || rd == 1, "DoubleArrToComplexPt returned %d", rd);
    CVArray<double, double&> back;
    d.ComplexPtToDoubleArr(&back);
  }
  return 0;
}
