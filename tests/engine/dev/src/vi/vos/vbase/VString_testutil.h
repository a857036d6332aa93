// Helpers shared by the CVString tests: 16-bit literals and a view of the
// storage block header.
#ifndef TESSEL_TESTS_VSTRING_TESTUTIL_H
#define TESSEL_TESTS_VSTRING_TESTUTIL_H

#include <string>

#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace vstring_test {

/// A u"" literal as the library's 16-bit text; null stays null.
inline const unsigned short* W(const char16_t* s) {
  return reinterpret_cast<const unsigned short*>(s);
}

/// The text of `s` up to its length field, for EXPECT_EQ against u"" literals.
inline std::u16string Text(const CVString& s) {
  const unsigned short* p = s;
  if (p == nullptr) return std::u16string();
  return std::u16string(reinterpret_cast<const char16_t*>(p),
                        static_cast<size_t>(s.GetLength()));
}

/// Capacity field of the block; -1 for a string without storage.
inline int Capacity(const CVString& s) {
  const unsigned short* p = s;
  return p == nullptr ? -1 : reinterpret_cast<const int*>(p)[-1];
}

/// True when every unit from the length up to the capacity (terminator
/// included) is 0, as the block invariant requires.
inline bool TailIsZero(const CVString& s) {
  const unsigned short* p = s;
  if (p == nullptr) return true;
  for (int i = s.GetLength(); i <= Capacity(s); ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace vstring_test
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VSTRING_TESTUTIL_H
