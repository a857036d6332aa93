/*
 * Wraps each library conversion between neighbouring systems in a function of one signature, so
 * that Converter can store a route as a short list of steps and apply them in turn. The numeric
 * values of CoordSystem serve as positions on the chain and as indexes into the tables here.
 */
#include "CoordSystems.h"

#include "Inverse.h"
#include "vi/com/util/spatial/CoordSys.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::_VDPoint;

_VDPoint WgsToGcj(const _VDPoint& p) {
  _VDPoint out = {0.0, 0.0};
  _mirvo_vi::wgsll_to_gcjll(p, &out);
  return out;
}

_VDPoint GcjToMv(const _VDPoint& p) {
  _VDPoint out = {0.0, 0.0};
  _mirvo_vi::gcjll_to_mvll(p, &out);
  return out;
}

_VDPoint MvToGcj(const _VDPoint& p) {
  _VDPoint out = {0.0, 0.0};
  _mirvo_vi::mvll_to_gcjll(p, &out);
  return out;
}

_VDPoint MvToMc(const _VDPoint& p) { return _mirvo_vi::ll2mc(p); }
_VDPoint McToMv(const _VDPoint& p) { return _mirvo_vi::mc2ll(p); }

struct Named {
  const char* name;
  CoordSystem system;
};
// The order must follow the values of CoordSystem, because CoordSystemName indexes this table
// directly.
constexpr Named kNames[] = {
    {"wgs84", CoordSystem::kWgs84},
    {"gcj02", CoordSystem::kGcj02},
    {"mv09ll", CoordSystem::kMv09ll},
    {"mv09mc", CoordSystem::kMv09mc},
};

bool EqualsIgnoringCase(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  // Both texts must end together, or "wgs" would pass for "wgs84".
  return i == a.size() && b[i] == '\0';
}

}  // namespace

bool ParseCoordSystem(std::string_view name, CoordSystem* out) {
  for (const Named& n : kNames) {
    if (EqualsIgnoringCase(name, n.name)) {
      *out = n.system;
      return true;
    }
  }
  return false;
}

const char* CoordSystemName(CoordSystem s) { return kNames[static_cast<int>(s)].name; }

const char* CoordSystemList() { return "wgs84, gcj02, mv09ll or mv09mc"; }

Converter::Converter(CoordSystem from, CoordSystem to) {
  int at = static_cast<int>(from);
  const int target = static_cast<int>(to);
  // At most one of the two loops runs, and equal systems leave no steps, so points pass through
  // unchanged. From mv09mc (3) to wgs84 (0) the second loop stores McToMv, MvToGcj and GcjToWgs,
  // which fills steps_ exactly; a longer chain would need a larger array.
  while (at < target) {
    static constexpr Step kForward[] = {WgsToGcj, GcjToMv, MvToMc};
    steps_[count_++] = kForward[at++];
  }
  while (at > target) {
    static constexpr Step kBackward[] = {GcjToWgs, MvToGcj, McToMv};
    if (at == 1) approximate_ = true;
    steps_[count_++] = kBackward[--at];
  }
}

}  // namespace tessel_tool
