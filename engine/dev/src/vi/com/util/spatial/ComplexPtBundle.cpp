// CComplexPt::SGeoToComplexPt: a complex point from the structured-geometry
// bundle ("bound", "type", "elements" with "points").
#include "vi/com/util/VBundle.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/SpatialInternal.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {

namespace {

using spatial_internal::TruncToInt32;

// One origin-first part from a flat [x0, y0, x1, y1, ...] array (unscaled
// units): the absolute first point, then every point relative to it. A last
// unpaired value is ignored.
void BuildOriginFirstPart(const CVArray<double, double&>& v, CComplexPt::Part& part) {
  const int pairs = v.GetSize() / 2;
  const double x0 = v[0], y0 = v[1];
  double sx = 0.0, sy = 0.0;
  for (int k = 0; k < pairs; ++k) {
    sx += v[2 * k] * 100;
    sy += v[2 * k + 1] * 100;
    if (k == 0) part.Add(_VPoint{TruncToInt32(sx), TruncToInt32(sy)});
    part.Add(_VPoint{TruncToInt32(sx - 100 * x0), TruncToInt32(sy - 100 * y0)});
  }
}

}  // namespace

int CComplexPt::SGeoToComplexPt(CVBundle* bundle) {
  if (bundle == nullptr) return 0;
  Clean();
  const CVArray<double, double&>* bound = bundle->GetDoubleArray(CVString("bound"));
  if (bound != nullptr && bound->GetSize() > 3) {
    mbr = tagMBR{TruncToInt32((*bound)[0] * 100), TruncToInt32((*bound)[1] * 100),
                 TruncToInt32((*bound)[2] * 100), TruncToInt32((*bound)[3] * 100)};
  }
  const CVString typeKey("type");
  if (!bundle->ContainsKey(typeKey)) return 0;
  type = bundle->GetInt(typeKey);
  const CVArray<CVBundle, CVBundle&>* elements = bundle->GetBundleArray(CVString("elements"));
  if (elements == nullptr) return 0;
  const CVString pointsKey("points");
  for (int e = 0; e < elements->GetSize(); ++e) {
    const CVArray<double, double&>* points = (*elements)[e].GetDoubleArray(pointsKey);
    if (points == nullptr || points->GetSize() <= 3) continue;
    Part part;
    BuildOriginFirstPart(*points, part);
    // Rings are closed on the relative origin (0, 0) unless the last
    // relative point already is that origin.
    if (type == 3 && part.GetSize() >= 2) {
      const _VPoint origin = part[1];
      const _VPoint last = part[part.GetSize() - 1];
      if (last.x != origin.x || last.y != origin.y) part.Add(origin);
    }
    AddPart(&part);
  }
  return 1;
}

}  // namespace _mirvo_vi
