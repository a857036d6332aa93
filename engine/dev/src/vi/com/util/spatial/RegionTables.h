// Region tables of the coordinate converters (private to the library).
//
// Boxes: 79 per coordinate system, entries 2k and 2k+1 are the minimum and
// maximum of box k; the three sets describe the same regions in WGS84 (input
// of wgsll_to_gcjll), GCJ-02 (input of gcjll_to_mvll) and MV-09 (input of
// mvll_to_gcjll). Rings: a 95-vertex closed outline of the territory, vertex
// 94 joined back to vertex 0, in WGS84 and GCJ-02. Degrees throughout.
//
// Defined in the generated RegionTables.cpp (tools/gen_region_tables.py).
// Constant data: thread-safe.

#ifndef TESSEL_VI_COM_UTIL_SPATIAL_REGIONTABLES_H
#define TESSEL_VI_COM_UTIL_SPATIAL_REGIONTABLES_H

namespace _mirvo_vi {
namespace region {

extern const double wgs_box_lng[158], wgs_box_lat[158], gcj_box_lng[158], gcj_box_lat[158],
    mv_box_lng[158], mv_box_lat[158], wgs_ring_lng[95], wgs_ring_lat[95], gcj_ring_lng[95],
    gcj_ring_lat[95];

}  // namespace region
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_REGIONTABLES_H
