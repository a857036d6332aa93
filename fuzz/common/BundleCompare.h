// Structural comparison of bundles for the fuzz targets.
#ifndef TESSEL_FUZZ_BUNDLECOMPARE_H
#define TESSEL_FUZZ_BUNDLECOMPARE_H

#include <cmath>

#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

namespace fuzzsupport {

// Compares two bundles by walking the keys of the first, and checks separately that a bundle holds
// only finite numbers. Both walks call themselves for nested bundles, and SameBundle leaves each
// number to SameDouble. There two NaNs count as equal, and without exact the allowed gap grows
// with the size of a but is at least 1e-6: for a = 1000 it is 0.001.
inline bool SameDouble(double a, double b, bool exact) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (exact) return a == b;
  return std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(a));
}

// Same keys, types and values; numbers equal up to the printers' six
// decimals unless `exact`.
inline bool SameBundle(const _mirvo_vi::CVBundle& a, const _mirvo_vi::CVBundle& b, bool exact) {
  using namespace _mirvo_vi;
  // Only a's keys are walked below, so without this check a = {x} would match b = {x, y}.
  if (a.GetSize() != b.GetSize()) return false;
  CVArray<CVString, CVString&> keys;
  a.GetKeys(keys);
  for (int i = 0; i < keys.GetSize(); ++i) {
    const CVString& k = keys[i];
    const int t = a.GetType(k);
    // Has to come before the switch: the getters for strings, bundles and arrays give null for an
    // entry of another type, and the cases dereference their results unchecked.
    if (b.GetType(k) != t) return false;
    switch (t) {
      case CVBundle::kBool:
        // Compares truth, not the stored integer, so 1 and 2 would match.
        if ((a.GetBool(k) != 0) != (b.GetBool(k) != 0)) return false;
        break;
      case CVBundle::kNumber:
        if (!SameDouble(a.GetDouble(k), b.GetDouble(k), exact)) return false;
        break;
      case CVBundle::kString:
        if (a.GetString(k)->Compare(*b.GetString(k)) != 0) return false;
        break;
      case CVBundle::kBundle:
        if (!SameBundle(*a.GetBundle(k), *b.GetBundle(k), exact)) return false;
        break;
      case CVBundle::kDoubleArray: {
        const auto* x = a.GetDoubleArray(k);
        const auto* y = b.GetDoubleArray(k);
        // The loop indexes y by x's length, so the sizes must agree first.
        if (x->GetSize() != y->GetSize()) return false;
        for (int j = 0; j < x->GetSize(); ++j) {
          if (!SameDouble((*x)[j], (*y)[j], exact)) return false;
        }
        break;
      }
      case CVBundle::kStringArray: {
        const auto* x = a.GetStringArray(k);
        const auto* y = b.GetStringArray(k);
        if (x->GetSize() != y->GetSize()) return false;
        for (int j = 0; j < x->GetSize(); ++j) {
          if ((*x)[j].Compare((*y)[j]) != 0) return false;
        }
        break;
      }
      case CVBundle::kBundleArray: {
        const auto* x = a.GetBundleArray(k);
        const auto* y = b.GetBundleArray(k);
        if (x->GetSize() != y->GetSize()) return false;
        for (int j = 0; j < x->GetSize(); ++j) {
          if (!SameBundle((*x)[j], (*y)[j], exact)) return false;
        }
        break;
      }
      case CVBundle::kHandle:
        // Compares the handle values themselves, not what they refer to.
        if (a.GetHandle(k) != b.GetHandle(k)) return false;
        break;
      default:
        // A type without a case makes even a bundle and its copy differ, so a new entry type needs
        // a case here.
        return false;
    }
  }
  return true;
}

// True when every number (also inside arrays and nested bundles) is finite:
// the JSON printers write no text for the others that reads back.
inline bool AllFinite(const _mirvo_vi::CVBundle& a) {
  using namespace _mirvo_vi;
  CVArray<CVString, CVString&> keys;
  a.GetKeys(keys);
  for (int i = 0; i < keys.GetSize(); ++i) {
    const CVString& k = keys[i];
    switch (a.GetType(k)) {
      case CVBundle::kNumber:
        if (!std::isfinite(a.GetDouble(k))) return false;
        break;
      case CVBundle::kBundle:
        if (!AllFinite(*a.GetBundle(k))) return false;
        break;
      case CVBundle::kDoubleArray: {
        const auto* x = a.GetDoubleArray(k);
        for (int j = 0; j < x->GetSize(); ++j) {
          if (!std::isfinite((*x)[j])) return false;
        }
        break;
      }
      case CVBundle::kBundleArray: {
        const auto* x = a.GetBundleArray(k);
        for (int j = 0; j < x->GetSize(); ++j) {
          if (!AllFinite((*x)[j])) return false;
        }
        break;
      }
      // The remaining types hold no numbers to test. Unlike in SameBundle, an unlisted type
      // passes, so a new type that carries numbers must be added above.
      default:
        break;
    }
  }
  // An empty bundle also ends here and counts as finite.
  return true;
}

}  // namespace fuzzsupport

#endif  // TESSEL_FUZZ_BUNDLECOMPARE_H
