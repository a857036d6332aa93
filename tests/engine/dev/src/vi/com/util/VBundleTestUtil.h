// Shared helpers of the CVBundle tests.
#ifndef TESSEL_TESTS_VBUNDLE_TESTUTIL_H
#define TESSEL_TESTS_VBUNDLE_TESTUTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vi/com/util/VBundle.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace bundle_test {

// UTF-16 text from a UTF-8 literal (ASCII and BMP only).
inline CVString U(const char16_t* s) {
  std::vector<unsigned short> units;
  for (; *s != 0; ++s) units.push_back(static_cast<unsigned short>(*s));
  units.push_back(0);
  return CVString(units.data());
}

inline std::u16string Units(const CVString& s) {
  std::u16string out;
  for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char16_t>(s.GetAt(i));
  return out;
}

inline std::vector<std::u16string> Keys(const CVBundle& b) {
  CVArray<CVString, CVString&> keys;
  b.GetKeys(keys);
  std::vector<std::u16string> out;
  for (int i = 0; i < keys.GetSize(); ++i) out.push_back(Units(keys[i]));
  return out;
}

// Makes `out` a chain of `levels` bundles, each holding the next under "k"
// (as a nested bundle, or as the only item of a bundle array when
// `asArrays`), the innermost holding the number "leaf". Built by swapping
// tables, so no level is ever copied: O(levels) whatever the depth.
inline void NestBundles(CVBundle& out, int levels, bool asArrays) {
  const CVString key(U(u"k"));
  CVBundle current;
  current.SetInt(U(u"leaf"), 1);
  for (int i = 1; i < levels; ++i) {
    CVBundle outer;
    if (asArrays) {
      CVArray<CVBundle, CVBundle&> one;
      one.SetSize(1);
      outer.SetBundleArray(key, one);
      (*const_cast<CVArray<CVBundle, CVBundle&>*>(outer.GetBundleArray(key)))[0].Swap(current);
    } else {
      outer.SetBundle(key, CVBundle());
      const_cast<CVBundle*>(outer.GetBundle(key))->Swap(current);
    }
    current.Swap(outer);
  }
  out.Swap(current);
}

// Number of bundles along the "k" chain of NestBundles, `b` included.
inline int NestedLevels(const CVBundle& b) {
  const CVString key(U(u"k"));
  int levels = 1;
  for (const CVBundle* p = &b;; ++levels) {
    if (p->GetBundle(key) != nullptr) {
      p = p->GetBundle(key);
    } else if (p->GetBundleArray(key) != nullptr && p->GetBundleArray(key)->GetSize() == 1) {
      p = &(*p->GetBundleArray(key))[0];
    } else {
      return levels;
    }
  }
}

// Code page 0 tables for the tests that carry non-ASCII text.
class CodePageTables : public testing::Test {
 protected:
  static void SetUpTestSuite() { CVCMMap::GlobalInit(); }
  static void TearDownTestSuite() { CVCMMap::GlobalUnInit(); }
};

}  // namespace bundle_test
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VBUNDLE_TESTUTIL_H
