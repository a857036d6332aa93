// Storage blocks of CVString, shared by the string's source files.
//
// A block is one CVMem allocation of 2 * capacity + 10 bytes, zero-filled:
// a CVStringData header, then capacity + 1 units (the last one is always the
// terminator). A string holds the address of the first unit. Hidden helpers;
// thread-compatible like the string itself.
#ifndef TESSEL_VI_VOS_VBASE_VSTRINGBLOCK_H
#define TESSEL_VI_VOS_VBASE_VSTRINGBLOCK_H

#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace vstring {

/// Allocation-site name of the string's blocks and scratch buffers.
extern const char kSourceFile[];

inline CVStringData* Header(unsigned short* text) {
  return reinterpret_cast<CVStringData*>(text) - 1;
}
inline const CVStringData* Header(const unsigned short* text) {
  return reinterpret_cast<const CVStringData*>(text) - 1;
}
/// Length of a text pointer held by a string; 0 for null.
inline int LengthOf(const unsigned short* text) {
  return text == nullptr ? 0 : Header(text)->nDataLength;
}
inline int CapacityOf(const unsigned short* text) {
  return text == nullptr ? 0 : Header(text)->nAllocLength;
}

/// A zeroed block for `capacity` units (length 0); null when `capacity` is
/// negative, too large for a 32-bit size, or the heap is exhausted.
unsigned short* NewBlock(int capacity, int line);
/// A block of exactly `n` units copied from `src` (length = capacity = n).
/// REQUIRES: n >= 1 and `src` holds n units.
unsigned short* NewCopy(const unsigned short* src, int n, int line);
/// Frees the block `text` points into (null is ignored) and nulls `text`.
void FreeBlock(unsigned short*& text);

/// Zeroed scratch buffer of `units` 16-bit units, freed with CVMem::Deallocate.
unsigned short* NewScratch(int units, int line);

}  // namespace vstring
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VSTRINGBLOCK_H
