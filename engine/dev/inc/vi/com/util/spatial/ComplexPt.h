// CComplexPt / CComplexPt3D: typed multi-part geometries (a point, a polyline
// or a polygon) held as a list of parts, each part a growable array of integer
// points, plus a bounding rectangle.
//
// Units: integer coordinates are the real values (degrees or metres) times
// 100, truncated toward zero; the rectangle is in the same units.
// Ownership: a complex point owns its parts (each a counted-block CVArray it
// allocated) and frees them in Clean() and in its destructor. Every copy
// (copy constructor, assignment, AddPart) copies the points into new parts.
// Pointers returned by GetPart() stay valid until the next Clean(),
// assignment, Swap() or destruction. Arrays passed in stay the caller's.
// Thread-compatible: one thread at a time per object.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_COMPLEXPT_H
#define TESSEL_VI_COM_UTIL_SPATIAL_COMPLEXPT_H

#include <cstddef>

#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

class CVBundle;
class CVString;

/// Geometry type: 0 none (after construction or Clean), 1 point,
/// 2 polyline, 3 polygon.
typedef int EVECTORTYPE;

class VI_EXPORT CComplexPt {
 public:
  typedef CVArray<_VPoint, _VPoint> Part;

  /// Type 0, zero rectangle, no parts.
  CComplexPt();
  /// Type 1, rectangle (pt.x, pt.y, pt.x, pt.y), one part holding pt.
  CComplexPt(_VPoint pt);
  CComplexPt(const CComplexPt& o);
  /// Clean(), then copies type, rectangle and every part. Self-assignment
  /// does nothing.
  CComplexPt& operator=(const CComplexPt& o);
  virtual ~CComplexPt();

  /// Frees every part and the part list; type 0, rectangle zero.
  void Clean();

  int GetPartSize() const;
  /// Part i, or null when i is outside [0, GetPartSize()).
  Part* GetPart(int i) const;
  /// Points in part i, or 0 when the part does not exist.
  int GetPartContentSize(int i);
  /// Point i of the part, or (0, 0) when either index is out of range.
  _VPoint GetPartPt(int part, int i);
  /// The same point divided by 100.0, or (0.0, 0.0).
  _VDPoint GetPartDPt(int part, int i);

  EVECTORTYPE GetType() const;
  void SetType(EVECTORTYPE type);
  /// The rectangle is plain data: AddPart/AddPartPt/AddPartDPt never update it.
  tagMBR GetMBR() const;
  void SetMBR(tagMBR mbr);

  /// Appends a new part holding a copy of src's points: 1, or 0 for a null
  /// src or when the part cannot be allocated (list unchanged). When only the
  /// copy of the points cannot be allocated the new part stays empty.
  int AddPart(Part* src);
  /// Appends pt to the part: 1, or 0 when the part does not exist.
  int AddPartPt(int part, _VPoint& pt);
  /// Appends (pt.x * 100, pt.y * 100), truncated toward zero: 1, or 0.
  int AddPartDPt(int part, _VDPoint& pt);

  /// Exchanges type, rectangle and part lists without copying points.
  void Swap(CComplexPt& other);

  /// A type-2 geometry with one part: points from..to (inclusive) of the
  /// given part, rectangle bounding them. Empty (type 0) when the part does
  /// not exist, `to` is not below its size or `from` is negative.
  CComplexPt Mid(int part, int from, int to) const;

  /// Rebuilds from the double-array form (unscaled units): [x, y] for a
  /// point; [xmin, ymin, xmax, ymax, type, x0, y0, dx1, dy1, ...] for a line
  /// or polygon. 1 on success; 0 for null or a malformed length (the object
  /// is then clean).
  int DoubleArrToComplexPt(CVArray<double, double&>* arr);
  /// Writes the double-array form of a point or of the first part of a line
  /// or polygon into arr (emptied first). Returns the value count; -1 null
  /// arr, -2 a point without exactly one part of one point, -3 no parts.
  int ComplexPtToDoubleArr(CVArray<double, double&>* arr);

  /// Rebuilds from a bundle with "bound" (double array), "type" (int) and
  /// "elements" (bundle array, each with a "points" double array). Parts are
  /// written origin first: the absolute first point, then every point
  /// relative to it. 1 on success, 0 for null or a missing "type"/"elements".
  int SGeoToComplexPt(CVBundle* bundle);

  /// Parses a geometry string (see GeoCodec.h). 1 on success, 0 otherwise;
  /// the object is cleaned first (unless s is null).
  int JsonToComplexPt(char* s);
  /// The same for a string literal (only read), without the deprecated
  /// conversion to `char*`; char arrays and pointers select the form above.
  template <std::size_t N>
  int JsonToComplexPt(const char (&s)[N]) {
    return JsonToComplexPt(const_cast<char*>(s));
  }
  /// Converts s to code page 0 and parses it; 0 for null or empty text.
  int JsonToComplexPt(CVString* s);
  /// Writes the geometry string into out. Returns its length; -1 null out,
  /// -2 a point without exactly one part of one point, -3 no parts,
  /// -4 body failure (out then holds the rectangle pieces), -5 bad type.
  int ComplexPtToJson(CVString* out);

  // Fields in interface order (after the vtable pointer).
  EVECTORTYPE type;
  tagMBR mbr;
  CVArray<Part*, Part*> parts;
};

/// The 3D geometry: same layout and rules, parts of _VPoint3. Not derived
/// from CComplexPt.
class VI_EXPORT CComplexPt3D {
 public:
  typedef CVArray<_VPoint3, _VPoint3> Part;

  CComplexPt3D();
  /// Type 1, rectangle (pt.x, pt.y, pt.x, pt.y), one part holding pt.
  CComplexPt3D(_VPoint3 pt);
  CComplexPt3D(const CComplexPt3D& o);
  CComplexPt3D& operator=(const CComplexPt3D& o);
  /// Clean(), then type and rectangle copied unchanged and every 2D part
  /// added through AddPart(CVArray<_VPoint, _VPoint>*), so point
  /// coordinates are divided by 100 while the rectangle is not.
  CComplexPt3D& operator=(const CComplexPt& o);
  virtual ~CComplexPt3D();

  void Clean();
  int GetPartSize() const;
  Part* GetPart(int i) const;
  int GetPartContentSize(int i);
  _VPoint3 GetPartPt(int part, int i);
  _VDPoint3 GetPartDPt(int part, int i);
  EVECTORTYPE GetType();
  void SetType(EVECTORTYPE type);
  tagMBR GetMBR() const;
  void SetMBR(tagMBR mbr);

  int AddPartPt(int part, _VPoint3& pt);
  /// Appends (x * 100, y * 100, z * 100), truncated toward zero.
  int AddPartDPt(int part, _VDPoint3& pt);
  int AddPart(Part* src);
  /// Appends a part of (x / 100.0, y / 100.0, 0), truncated toward zero.
  int AddPart(CVArray<_VPoint, _VPoint>* src);

  EVECTORTYPE type;
  tagMBR mbr;
  CVArray<Part*, Part*> parts;
};

#if __SIZEOF_POINTER__ == 4
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CComplexPt) == 48, "CComplexPt layout");
static_assert(offsetof(CComplexPt, type) == 4, "CComplexPt::type");
static_assert(offsetof(CComplexPt, mbr) == 8, "CComplexPt::mbr");
static_assert(offsetof(CComplexPt, parts) == 24, "CComplexPt::parts");
static_assert(sizeof(CComplexPt3D) == 48, "CComplexPt3D layout");
static_assert(offsetof(CComplexPt3D, type) == 4, "CComplexPt3D::type");
static_assert(offsetof(CComplexPt3D, mbr) == 8, "CComplexPt3D::mbr");
static_assert(offsetof(CComplexPt3D, parts) == 24, "CComplexPt3D::parts");
static_assert(sizeof(CComplexPt::Part) + 4 == 28, "a part is a 28-byte counted block");
#pragma GCC diagnostic pop
#endif

extern template void CVArray<CComplexPt3D, CComplexPt3D&>::SetAtGrow(int, CComplexPt3D&);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_COMPLEXPT_H
