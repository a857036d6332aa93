// Substring search over 16-bit units in time linear in the text and the
// pattern, whatever their content (hidden; shared by wcsstr and the CVString
// search and replace). Two-Way matching (Crochemore and Perrin): no
// allocation, constant extra space, and the first occurrence is the one the
// plain left-to-right scan would find. Reentrant; no state.
#ifndef TESSEL_SRC_VI_VOS_VBASE_VUNITSEARCH_H
#define TESSEL_SRC_VI_VOS_VBASE_VUNITSEARCH_H

namespace _mirvo_vi {
namespace vbase_internal {

/// Index of the first occurrence of pat[0, plen) in text[0, len), or -1.
/// Units are compared as they are (0 units included).
// REQUIRES: plen >= 1, len >= 0.
int FindUnitsInLength(const unsigned short* text, int len, const unsigned short* pat, int plen);

/// The same over a zero-terminated text: the first occurrence of pat[0, plen)
/// that ends before the text's terminator. The text is read only as far as
/// the search needs (at most up to its terminator).
// REQUIRES: plen >= 1 and pat holds no 0 unit.
const unsigned short* FindUnitsInTerminated(const unsigned short* text, const unsigned short* pat,
                                            int plen);

}  // namespace vbase_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_VOS_VBASE_VUNITSEARCH_H
