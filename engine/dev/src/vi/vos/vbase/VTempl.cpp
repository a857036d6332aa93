// Exported SetAtGrow instantiations of CVArray for the element types of
// VBaseType.h and the arrays built from them. Element types defined elsewhere
// (CVString, CVBundle, the geometry records) add theirs beside their own
// definition; the pattern is described at CVArray in VTempl.h.
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

template VI_EXPORT void CVArray<double, double&>::SetAtGrow(int, double&);
template VI_EXPORT void CVArray<_VPoint, _VPoint>::SetAtGrow(int, _VPoint);
template VI_EXPORT void CVArray<_VPoint3, _VPoint3>::SetAtGrow(int, _VPoint3);
template VI_EXPORT void CVArray<_VDPoint3, _VDPoint3>::SetAtGrow(int, _VDPoint3);
template VI_EXPORT void CVArray<char*, char*>::SetAtGrow(int, char*);
template VI_EXPORT void
CVArray<CVArray<_VPoint, _VPoint>*, CVArray<_VPoint, _VPoint>*>::SetAtGrow(
    int, CVArray<_VPoint, _VPoint>*);
template VI_EXPORT void
CVArray<CVArray<_VPoint3, _VPoint3>*, CVArray<_VPoint3, _VPoint3>*>::SetAtGrow(
    int, CVArray<_VPoint3, _VPoint3>*);
template VI_EXPORT void
CVArray<CVArray<_VPoint, _VPoint>, CVArray<_VPoint, _VPoint>&>::SetAtGrow(
    int, CVArray<_VPoint, _VPoint>&);
template VI_EXPORT void
CVArray<CVArray<_VPoint3, _VPoint3>, CVArray<_VPoint3, _VPoint3>&>::SetAtGrow(
    int, CVArray<_VPoint3, _VPoint3>&);

}  // namespace _mirvo_vi
