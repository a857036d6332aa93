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

// Code page 0 tables for the tests that carry non-ASCII text.
class CodePageTables : public testing::Test {
 protected:
  static void SetUpTestSuite() { CVCMMap::GlobalInit(); }
  static void TearDownTestSuite() { CVCMMap::GlobalUnInit(); }
};

}  // namespace bundle_test
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VBUNDLE_TESTUTIL_H
