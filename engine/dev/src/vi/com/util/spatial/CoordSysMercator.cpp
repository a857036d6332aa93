// The MV-09 Mercator grid: banded polynomials between MV-09 degrees and
// metres. Each band row holds c0..c9 for _conv_; the band follows from the
// absolute latitude (or northing) after clamping.
#include <cmath>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/vos/VCheck.h"

namespace _mirvo_vi {

const double ll2mc_band[6][10] = {
    // Row 0: never selected, latitudes are clamped to +/-74 first.
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0008277824516172526, 111320.7020463578, 647795574.6671607, -4082003173.641316,
     10774905663.51142, -15171875531.51559, 12053065338.62167, -5124939663.577472,
     913311935.9512032, 67.5},
    {0.00337398766765, 111320.7020202162, 4481351.045890365, -23393751.19931662,
     79682215.47186455, -115964993.2797253, 97236711.15602145, -43661946.33752821,
     8477230.501135234, 52.5},
    {0.00220636496208, 111320.7020209128, 51751.86112841131, 3796837.749470245,
     992013.7397791013, -1221952.21711287, 1340652.697009075, -620943.6990984312,
     144416.9293806241, 37.5},
    {-0.0003441963504368392, 111320.7020576856, 278.2353980772752, 2485758.690035394,
     6070.750963243378, 54821.18345352118, 9540.606633304236, -2710.55326746645,
     1405.483844121726, 22.5},
    {-0.0003218135878613132, 111320.7020701615, 0.00369383431289, 823725.6402795718,
     0.46104986909093, 2351.343141331292, 1.58060784298199, 8.77738589078284,
     0.37238884252424, 7.45},
};

const double mc2ll_band[6][10] = {
    {1.410526172116255e-08, 8.98305509648872e-06, -1.9939833816331, 200.9824383106796,
     -187.2403703815547, 91.6087516669843, -23.38765649603339, 2.57121317296198,
     -0.03801003308653, 17337981.2},
    {-7.435856389565537e-09, 8.983055097726239e-06, -0.78625201886289, 96.32687599759846,
     -1.85204757529826, -59.36935905485877, 47.40033549296737, -16.50741931063887,
     2.28786674699375, 10260144.86},
    {-3.030883460898826e-08, 8.98305509983578e-06, 0.30071316287616, 59.74293618442277,
     7.357984074871, -25.38371002664745, 13.45380521110908, -3.29883767235584,
     0.32710905363475, 6856817.37},
    {-1.981981304930552e-08, 8.983055099779535e-06, 0.03278182852591, 40.31678527705744,
     0.65659298677277, -4.44255534477492, 0.85341911805263, 0.12923347998204,
     -0.04625736007561, 4482777.06},
    {3.09191371068437e-09, 8.983055096812155e-06, 6.995724062e-05, 23.10934304144901,
     -0.00023663490511, -0.6321817810242, -0.00663494467273, 0.03430082397953,
     -0.00466043876332, 2555164.4},
    {2.890871144776878e-09, 8.983055095805407e-06, -3.068298e-08, 7.47137025468032,
     -3.53937994e-06, -0.02145144861037, -1.234426596e-05, 0.00010322952773,
     -3.23890364e-06, 826088.5},
};

namespace {

constexpr double kMaxMc = 20037508.342;

// _conv_ only reads its row; the tables are constant.
// The band polynomial; _conv_ is this, exported. ll2mc and mc2ll call it
// here directly, so that it is inlined rather than reached through the
// exported (interposable) symbol.
inline _VDPoint convert_band(const _VDPoint& p, const double* row) {
  const double x = row[0] + row[1] * std::fabs(p.x);
  const double t = std::fabs(p.y) / row[9];
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double t4 = t3 * t;
  const double t5 = t4 * t;
  const double t6 = t5 * t;
  const double y = row[2] + row[3] * t + row[4] * t2 + row[5] * t3 + row[6] * t4 +
                   row[7] * t5 + row[8] * t6;
  return _VDPoint{p.x < 0.0 ? -x : x, p.y < 0.0 ? -y : y};
}

// Clamps to [-limit, limit]; NaN passes through.
double clamp(double v, double limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

}  // namespace

_VDPoint _conv_(const _VDPoint& p, double* row) {
  VI_DCHECK(row != nullptr);
  return convert_band(p, row);
}

_VDPoint ll2mc(const _VDPoint& ll) {
  _VDPoint p = ll;
  p.x = clamp(p.x, 180.0);
  if (p.y >= 0.0 && p.y < 1e-7) {
    p.y = 1e-7;
  } else if (p.y > -1e-7 && p.y < 0.0) {
    p.y = -1e-7;
  } else if (p.y > 74.0) {
    p.y = 74.0;
  } else if (p.y < -74.0) {
    p.y = -74.0;
  }
  const double a = std::fabs(p.y);
  int row = 5;  // also for NaN, which no comparison selects
  if (a > 60.0) {
    row = 1;
  } else if (a > 45.0) {
    row = 2;
  } else if (a > 30.0) {
    row = 3;
  } else if (a > 15.0) {
    row = 4;
  }
  return convert_band(p, ll2mc_band[row]);
}

_VDPoint mc2ll(const _VDPoint& mc) {
  _VDPoint p = mc;
  p.x = clamp(p.x, kMaxMc);
  int row = 5;  // also for NaN
  if (p.y >= 0.0 && p.y < 1e-6) {
    p.y = 1e-6;
  } else if (p.y > -1e-6 && p.y < 0.0) {
    p.y = -1e-6;
  } else if (p.y > kMaxMc) {
    p.y = kMaxMc;
    row = 0;
  } else if (p.y < -kMaxMc) {
    p.y = -kMaxMc;
    row = 0;
  }
  if (row != 0) {
    const double a = std::fabs(p.y);
    if (a > 12890594.86) {
      row = 0;
    } else if (a > 8362377.87) {
      row = 1;
    } else if (a > 5591021.0) {
      row = 2;
    } else if (a > 3481989.83) {
      row = 3;
    } else if (a > 1678043.12) {
      row = 4;
    }
  }
  return convert_band(p, mc2ll_band[row]);
}

}  // namespace _mirvo_vi
