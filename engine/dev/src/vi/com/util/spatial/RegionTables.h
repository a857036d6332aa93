// Region tables of the coordinate conversions: 79 boxes per coordinate
// system (entries 2k and 2k+1 are the minimum and maximum of box k) and the
// 95-vertex outline of the territory in WGS84 and GCJ-02. Constant data.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_REGIONTABLES_H
#define TESSEL_VI_COM_UTIL_SPATIAL_REGIONTABLES_H

namespace _mirvo_vi {
namespace region {

extern const double wgs_box_lng[158], wgs_box_lat[158];
extern const double gcj_box_lng[158], gcj_box_lat[158];
extern const double mv_box_lng[158], mv_box_lat[158];
extern const double wgs_ring_lng[95], wgs_ring_lat[95];
extern const double gcj_ring_lng[95], gcj_ring_lat[95];

}  // namespace region
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_REGIONTABLES_H
