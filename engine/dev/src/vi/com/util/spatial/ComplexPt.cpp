// Complex points: part ownership, copies, slicing and the double-array form.
// The geometry-string parser and writer live in GeoCodec.cpp, the bundle
// reader in ComplexPtBundle.cpp.
#include "vi/com/util/spatial/ComplexPt.h"

#include "vi/com/util/spatial/SpatialInternal.h"

namespace _mirvo_vi {

// Holds 2D and 3D integer geometries as a type code, a bounding box and a list of pointers to
// separately allocated parts. Each object owns its parts: copying and assigning duplicate them,
// adding a part stores a copy, and cleaning frees them. Double-based access treats stored integers
// as hundredths of a unit. The 2D class also cuts slices out of a part and converts to and from a
// flat double array, whose line form is a header followed by point-to-point differences.
template VI_EXPORT void CVArray<CComplexPt3D, CComplexPt3D&>::SetAtGrow(int, CComplexPt3D&);

namespace {

using spatial_internal::TruncToInt32;

// Parts are one-object counted blocks (28 bytes on the 32-bit target).
template <class PartT>
PartT* NewPart() {
  return NewCounted<PartT>(1);
}

template <class PartT>
void FreeParts(CVArray<PartT*, PartT*>& parts) {
  // The list holds bare pointers, so each block must be released before RemoveAll forgets its
  // address.
  for (int i = 0; i < parts.GetSize(); ++i) DeleteCounted(parts[i]);
  parts.RemoveAll();
}

// Appends `part` (already allocated) to the list; frees it and returns 0 when
// the list cannot grow.
template <class PartT>
int AppendPart(CVArray<PartT*, PartT*>& parts, PartT* part) {
  // Success is judged by the count: if it has not risen by one, the list did not take the pointer
  // and the block would have no owner.
  const int before = parts.GetSize();
  parts.Add(part);
  if (parts.GetSize() != before + 1) {
    DeleteCounted(part);
    return 0;
  }
  return 1;
}

// The caller keeps ownership of src, as the list receives a separate block. A return of 1 means a
// part was appended, even if its points could not be copied.
template <class PartT>
int AddCopiedPart(CVArray<PartT*, PartT*>& parts, const PartT* src) {
  if (src == nullptr) return 0;
  PartT* part = NewPart<PartT>();
  if (part == nullptr) return 0;
  part->Copy(*src);  // stays empty when the copy cannot be allocated
  return AppendPart(parts, part);
}

inline bool InPartList(int n, int i) { return i >= 0 && i < n; }

}  // namespace

// ---------------------------------------------------------------- CComplexPt

CComplexPt::CComplexPt() : type(0), mbr{0, 0, 0, 0} {}

CComplexPt::CComplexPt(_VPoint pt) : type(1), mbr{pt.x, pt.y, pt.x, pt.y} {
  Part* part = NewPart<Part>();
  if (part == nullptr) return;
  part->Add(pt);
  AppendPart(parts, part);
}

CComplexPt::CComplexPt(const CComplexPt& o) : type(o.type), mbr(o.mbr) {
  for (int i = 0; i < o.parts.GetSize(); ++i) AddCopiedPart(parts, o.parts[i]);
}

CComplexPt& CComplexPt::operator=(const CComplexPt& o) {
  // Without this check, self-assignment would free the parts in Clean before they could be copied.
  if (this == &o) return *this;
  Clean();
  type = o.type;
  mbr = o.mbr;
  for (int i = 0; i < o.parts.GetSize(); ++i) AddCopiedPart(parts, o.parts[i]);
  return *this;
}

CComplexPt::~CComplexPt() { Clean(); }

void CComplexPt::Clean() {
  FreeParts(parts);
  type = 0;
  mbr = tagMBR{0, 0, 0, 0};
}

int CComplexPt::GetPartSize() const { return parts.GetSize(); }

// The returned part still belongs to this object: edits through the pointer change the geometry,
// and Clean or assigning to the object leaves it dangling.
CComplexPt::Part* CComplexPt::GetPart(int i) const {
  return InPartList(parts.GetSize(), i) ? parts[i] : nullptr;
}

int CComplexPt::GetPartContentSize(int i) {
  Part* part = GetPart(i);
  return part != nullptr ? part->GetSize() : 0;
}

// A bad index yields (0, 0), which looks the same as a real point at the origin, so callers that
// must tell them apart check GetPartContentSize first.
_VPoint CComplexPt::GetPartPt(int part, int i) {
  Part* p = GetPart(part);
  if (p == nullptr || i < 0 || i >= p->GetSize()) return _VPoint{0, 0};
  return (*p)[i];
}

_VDPoint CComplexPt::GetPartDPt(int part, int i) {
  Part* p = GetPart(part);
  if (p == nullptr || i < 0 || i >= p->GetSize()) return _VDPoint{0.0, 0.0};
  const _VPoint& pt = (*p)[i];
  return _VDPoint{pt.x / 100.0, pt.y / 100.0};
}

EVECTORTYPE CComplexPt::GetType() const { return type; }
void CComplexPt::SetType(EVECTORTYPE t) { type = t; }
tagMBR CComplexPt::GetMBR() const { return mbr; }
void CComplexPt::SetMBR(tagMBR m) { mbr = m; }

int CComplexPt::AddPart(Part* src) { return AddCopiedPart(parts, src); }

// Only extends a part that already exists, and leaves the bounding box as it was; callers update
// that through SetMBR.
int CComplexPt::AddPartPt(int part, _VPoint& pt) {
  Part* p = GetPart(part);
  if (p == nullptr) return 0;
  p->Add(pt);
  return 1;
}

// Scales to hundredths and drops the rest toward zero: 1.239 is stored as 123 and -1.239 as -123.
int CComplexPt::AddPartDPt(int part, _VDPoint& pt) {
  Part* p = GetPart(part);
  if (p == nullptr) return 0;
  p->Add(_VPoint{TruncToInt32(pt.x * 100), TruncToInt32(pt.y * 100)});
  return 1;
}

// Exchanges ownership without allocating or copying points, so it cannot fail halfway. Part
// pointers obtained earlier stay valid but now belong to the other object.
void CComplexPt::Swap(CComplexPt& other) {
  if (this == &other) return;
  const EVECTORTYPE t = type;
  type = other.type;
  other.type = t;
  const tagMBR m = mbr;
  mbr = other.mbr;
  other.mbr = m;
  // Both lists hold only pointers: exchange their fields directly.
  Part** d = parts.data;
  const int s = parts.size, mx = parts.maxSize, g = parts.growBy, st = parts.modifyStamp;
  parts.data = other.parts.data;
  parts.size = other.parts.size;
  parts.maxSize = other.parts.maxSize;
  parts.growBy = other.parts.growBy;
  parts.modifyStamp = other.parts.modifyStamp;
  other.parts.data = d;
  other.parts.size = s;
  other.parts.maxSize = mx;
  other.parts.growBy = g;
  other.parts.modifyStamp = st;
}

// Both ends are inclusive, so from 2 to 4 gives three points. A refused request returns an empty
// object of type 0, while from greater than to, if in range, gives type 2 with one empty part.
CComplexPt CComplexPt::Mid(int part, int from, int to) const {
  CComplexPt result;
  const Part* src = GetPart(part);
  // A negative `from` would index before the part; treated as no slice.
  if (src == nullptr || to >= src->GetSize() || from < 0) return result;
  Part* slice = NewPart<Part>();
  if (slice == nullptr) return result;
  tagMBR box{0, 0, 0, 0};
  for (int i = from; i <= to; ++i) {
    const _VPoint pt = (*src)[i];
    // The box starts at the first point; growing it from the initial zeros would always pull in
    // the origin.
    if (i == from) {
      box = tagMBR{pt.x, pt.y, pt.x, pt.y};
    } else {
      if (pt.x < box.xmin) box.xmin = pt.x;
      if (pt.y < box.ymin) box.ymin = pt.y;
      if (pt.x > box.xmax) box.xmax = pt.x;
      if (pt.y > box.ymax) box.ymax = pt.y;
    }
    slice->Add(pt);
  }
  AppendPart(result.parts, slice);
  result.type = 2;
  result.mbr = box;
  return result;
}

int CComplexPt::DoubleArrToComplexPt(CVArray<double, double&>* arr) {
  if (arr == nullptr) return 0;
  // Cleaning comes before validation, so refused input still discards the previous geometry.
  Clean();
  const int n = arr->GetSize();
  if (n == 2) {
    Part* part = NewPart<Part>();
    if (part == nullptr) return 0;
    part->Add(_VPoint{TruncToInt32((*arr)[0] * 100), TruncToInt32((*arr)[1] * 100)});
    if (!AppendPart(parts, part)) return 0;
    type = 1;
    return 1;
  }
  // A line needs the five header values and at least two points: seven
  // values (a single point) are refused like the other short forms.
  if (n < 9 || n % 2 == 0) return 0;
  const double* v = arr->GetData();
  Part* part = NewPart<Part>();
  if (part == nullptr) return 0;
  // The running sums stay in double and only the stored result is truncated, so fractions are not
  // lost at each step. Three differences of 0.004 give sums of 0.4, 0.8 and 1.2, stored as 0, 0
  // and 1; truncating each difference first would never leave 0.
  double sx = 0.0, sy = 0.0;
  for (int i = 5; i + 1 < n; i += 2) {
    sx += v[i] * 100;
    sy += v[i + 1] * 100;
    part->Add(_VPoint{TruncToInt32(sx), TruncToInt32(sy)});
  }
  if (!AppendPart(parts, part)) return 0;
  mbr = tagMBR{TruncToInt32(v[0] * 100), TruncToInt32(v[1] * 100),
               TruncToInt32(v[2] * 100), TruncToInt32(v[3] * 100)};
  type = TruncToInt32(v[4]);
  return 1;
}

// Returns the number of values written, or a negative code: -1 for no array, -2 for a point
// without exactly one part of one point, -3 for a line or area without parts. Other types give 0.
// The array is emptied even when a later check fails.
int CComplexPt::ComplexPtToDoubleArr(CVArray<double, double&>* arr) {
  if (arr == nullptr) return -1;
  arr->RemoveAll();
  auto put = [arr](double value) { arr->Add(value); };
  if (type == 1) {
    if (parts.GetSize() != 1 || parts[0]->GetSize() != 1) return -2;
    const _VPoint pt = (*parts[0])[0];
    put(pt.x / 100.0);
    put(pt.y / 100.0);
  } else if (type == 2 || type == 3) {
    if (parts.GetSize() == 0) return -3;
    put(mbr.xmin / 100.0);
    put(mbr.ymin / 100.0);
    put(mbr.xmax / 100.0);
    put(mbr.ymax / 100.0);
    put(static_cast<double>(type));
    const Part& part = *parts[0];
    // The first point is written whole and later ones as differences: stored x values 100, 250 and
    // 300 become 1.0, 1.5 and 0.5, which DoubleArrToComplexPt sums back.
    double px = 0.0, py = 0.0;
    for (int i = 0; i < part.GetSize(); ++i) {
      const double x = part[i].x / 100.0;
      const double y = part[i].y / 100.0;
      put(i == 0 ? x : x - px);
      put(i == 0 ? y : y - py);
      px = x;
      py = y;
    }
  }
  return arr->GetSize();
}

// -------------------------------------------------------------- CComplexPt3D

CComplexPt3D::CComplexPt3D() : type(0), mbr{0, 0, 0, 0} {}

CComplexPt3D::CComplexPt3D(_VPoint3 pt) : type(1), mbr{pt.x, pt.y, pt.x, pt.y} {
  Part* part = NewPart<Part>();
  if (part == nullptr) return;
  part->Add(pt);
  AppendPart(parts, part);
}

CComplexPt3D::CComplexPt3D(const CComplexPt3D& o) : type(o.type), mbr(o.mbr) {
  for (int i = 0; i < o.parts.GetSize(); ++i) AddCopiedPart(parts, o.parts[i]);
}

CComplexPt3D& CComplexPt3D::operator=(const CComplexPt3D& o) {
  if (this == &o) return *this;
  Clean();
  type = o.type;
  mbr = o.mbr;
  for (int i = 0; i < o.parts.GetSize(); ++i) AddCopiedPart(parts, o.parts[i]);
  return *this;
}

CComplexPt3D& CComplexPt3D::operator=(const CComplexPt& o) {
  Clean();
  type = o.GetType();
  mbr = o.GetMBR();
  // Picks the 2D overload of AddPart, so coordinates are divided by 100 and z becomes 0.
  for (int i = 0; i < o.GetPartSize(); ++i) AddPart(o.GetPart(i));
  return *this;
}

CComplexPt3D::~CComplexPt3D() { Clean(); }

void CComplexPt3D::Clean() {
  FreeParts(parts);
  type = 0;
  mbr = tagMBR{0, 0, 0, 0};
}

int CComplexPt3D::GetPartSize() const { return parts.GetSize(); }

CComplexPt3D::Part* CComplexPt3D::GetPart(int i) const {
  return InPartList(parts.GetSize(), i) ? parts[i] : nullptr;
}

int CComplexPt3D::GetPartContentSize(int i) {
  Part* part = GetPart(i);
  return part != nullptr ? part->GetSize() : 0;
}

_VPoint3 CComplexPt3D::GetPartPt(int part, int i) {
  Part* p = GetPart(part);
  if (p == nullptr || i < 0 || i >= p->GetSize()) return _VPoint3{0, 0, 0};
  return (*p)[i];
}

_VDPoint3 CComplexPt3D::GetPartDPt(int part, int i) {
  Part* p = GetPart(part);
  if (p == nullptr || i < 0 || i >= p->GetSize()) return _VDPoint3{0.0, 0.0, 0.0};
  const _VPoint3& pt = (*p)[i];
  return _VDPoint3{pt.x / 100.0, pt.y / 100.0, pt.z / 100.0};
}

EVECTORTYPE CComplexPt3D::GetType() { return type; }
void CComplexPt3D::SetType(EVECTORTYPE t) { type = t; }
tagMBR CComplexPt3D::GetMBR() const { return mbr; }
void CComplexPt3D::SetMBR(tagMBR m) { mbr = m; }

int CComplexPt3D::AddPartPt(int part, _VPoint3& pt) {
  Part* p = GetPart(part);
  if (p == nullptr) return 0;
  p->Add(pt);
  return 1;
}

int CComplexPt3D::AddPartDPt(int part, _VDPoint3& pt) {
  Part* p = GetPart(part);
  if (p == nullptr) return 0;
  p->Add(_VPoint3{TruncToInt32(pt.x * 100), TruncToInt32(pt.y * 100),
                  TruncToInt32(pt.z * 100)});
  return 1;
}

int CComplexPt3D::AddPart(Part* src) { return AddCopiedPart(parts, src); }

int CComplexPt3D::AddPart(CVArray<_VPoint, _VPoint>* src) {
  if (src == nullptr) return 0;
  Part* part = NewPart<Part>();
  if (part == nullptr) return 0;
  const int n = src->GetSize();
  // The part is sized once and filled by index. If the source is empty or sizing fails, an empty
  // part is still appended, which keeps part indexes aligned with the source.
  if (n > 0 && part->SetSize(n)) {
    for (int i = 0; i < n; ++i) {
      const _VPoint& pt = (*src)[i];
      (*part)[i] = _VPoint3{TruncToInt32(pt.x / 100.0), TruncToInt32(pt.y / 100.0), 0};
    }
  }
  return AppendPart(parts, part);
}

}  // namespace _mirvo_vi
