// CVArray<TYPE, ARG_TYPE>: the library's growable array, and the counted-block
// helpers NewCounted/DeleteCounted used wherever the library allocates objects.
//
// Ownership: an array owns its elements and its storage (a CVMem block); a
// counted block is owned by whoever called NewCounted and released with
// DeleteCounted. Thread-compatible: one thread at a time per array, no locks.
//
// Arrays cross the library boundary (sibling libraries create, fill and free
// them), so the field order, the growth rule and the allocation sizes below are
// part of the interface and must not change.
#ifndef TESSEL_VI_VOS_VTEMPL_H
#define TESSEL_VI_VOS_VTEMPL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "vi/vos/VBaseType.h"
#include "vi/vos/VCheck.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VMem.h"

// Allocation-site names passed to CVMem::Allocate by the code in this header.
#define VTEMPL_FILE "engine/dev/inc/vi/vos/VTempl"
#define VTEMPL_COUNTED_LINE 83       // NewCounted
#define VTEMPL_MAP_NODE_LINE 213     // hash-map node blocks
#define VTEMPL_ARRAY_FIRST_LINE 646  // CVArray's first allocation
#define VTEMPL_ARRAY_GROW_LINE 692   // CVArray's growth allocation

namespace _mirvo_vi {

namespace vtempl_internal {

// Bytes in front of the objects of a counted block. The 32-bit count always
// sits in the four bytes just before the first object. Where no object needs
// more than 4-byte alignment (every type on 32-bit x86, whose ABI aligns
// doubles and 64-bit integers to 4) the header is exactly those four bytes.
// Where the objects need more (doubles on armeabi-v7a, pointers on 64-bit
// hosts) it is widened to the object alignment, so that the objects stay
// aligned behind a heap block that is.
template <class T>
constexpr std::size_t CountedHeaderBytes() {
  return alignof(T) > 4 ? alignof(T) : 4;
}

// Byte count of `n` elements of `elementBytes` rounded up to 16, or -1 when
// it does not fit a positive 32-bit size (CVMem refuses those anyway; the
// check keeps the multiplication from wrapping into a too-small block).
inline long long RoundedArrayBytes(long long n, std::size_t elementBytes) {
  if (n <= 0) return -1;
  const long long bytes = (n * static_cast<long long>(elementBytes) + 15) & ~15LL;
  if (bytes <= 0 || bytes > 0x7FFFFFFFLL) return -1;
  return bytes;
}

}  // namespace vtempl_internal

/// Allocates a counted block of `n` objects: one CVMem block holding a 32-bit
/// count followed by the objects, zero-filled and then default-constructed.
/// Returns the first object's address, or null when `n` is negative, the size
/// overflows, or the heap is exhausted. Release with DeleteCounted<T>.
/// The block is 4 + n * sizeof(T) bytes on 32-bit x86 (a one-byte flag:
/// 5 bytes; a 33-character text: 37 bytes); where alignof(T) is larger than
/// 4 (doubles on 32-bit ARM, pointers on 64-bit hosts) the header grows to
/// alignof(T).
template <class T>
T* NewCounted(int n) {
  constexpr std::size_t kHeader = vtempl_internal::CountedHeaderBytes<T>();
  if (n < 0) return nullptr;
  const long long bytes =
      static_cast<long long>(kHeader) + static_cast<long long>(n) * static_cast<long long>(sizeof(T));
  if (bytes > 0x7FFFFFFFLL) return nullptr;
  char* block = static_cast<char*>(
      CVMem::Allocate(static_cast<unsigned int>(bytes), VTEMPL_FILE, VTEMPL_COUNTED_LINE));
  if (block == nullptr) return nullptr;
  char* objects = block + kHeader;
  const int32_t count = n;
  std::memcpy(objects - 4, &count, sizeof(count));
  std::memset(static_cast<void*>(objects), 0, static_cast<std::size_t>(n) * sizeof(T));
  T* first = reinterpret_cast<T*>(objects);
  for (int i = 0; i < n; ++i) ::new (static_cast<void*>(first + i)) T;
  return first;
}

/// Destroys the objects of a block from NewCounted<T> in ascending order and
/// frees it. Null is ignored. `p` must come from NewCounted with the same T.
template <class T>
void DeleteCounted(T* p) {
  constexpr std::size_t kHeader = vtempl_internal::CountedHeaderBytes<T>();
  if (p == nullptr) return;
  char* objects = reinterpret_cast<char*>(p);
  int32_t count = 0;
  std::memcpy(&count, objects - 4, sizeof(count));
  for (int32_t i = 0; i < count; ++i) p[i].~T();
  CVMem::Deallocate(objects - kHeader);
}

/// Growable array with an explicit growth step.
///
/// ELEMENT REQUIREMENT: elements are relocated between buffers by raw byte
/// copy (memcpy/memmove), never through a copy constructor or destructor. A
/// TYPE must therefore tolerate bitwise relocation: plain records, pointers,
/// and classes whose pointers lead only to their own heap data (CVString,
/// CVBundle, CVArray itself). Types that point into themselves, or register
/// their address elsewhere, must not be stored by value.
///
/// New slots are zero-filled and then default-constructed, so plain records
/// start as all-zero bytes. Stored values are assigned with TYPE's operator=.
///
/// Invalidation: SetSize, SetAtGrow, Add, Append, Copy and InsertAt may
/// reallocate and so invalidate every pointer or reference into the array;
/// RemoveAt shifts the tail down and invalidates positions at and after `i`.
/// Passing an element of the array itself as `v` is safe.
///
/// Cost: GetAt/SetAt/operator[] O(1); InsertAt/RemoveAt O(size - i);
/// Append/Copy O(n). Add and SetAtGrow copy the whole array each time the
/// capacity runs out. With automatic growth (growBy 0) the step is one eighth
/// of the size, at least 4 and at most 1024 elements, so Add is amortised
/// O(1) only up to 8 192 elements: past that every 1024th Add copies all
/// elements, and n Adds cost O(n * n / 1024) element copies in total. A
/// caller that knows the count sets the size once (SetSize(n), then SetAt);
/// one that knows a bound sets a fixed step of that size before adding:
/// SetSize(0, growBy) leaves the array empty and only stores the step.
///
/// Layout (32-bit target, 24 bytes): vtable pointer, data, size, maxSize,
/// growBy, modifyStamp. The fields are public because sibling libraries and
/// tests rely on this layout.
///
/// Exported code: SetAtGrow is the one out-of-line member; the library exports
/// it for the instantiations it uses. The instantiation for an element type is
/// added beside that type, in two lines:
///   - in the type's public header, after its definition (so that no other
///     translation unit instantiates a hidden copy):
///       extern template void CVArray<CVString, CVString&>::SetAtGrow(int, CVString&);
///   - in the type's source file (inside namespace _mirvo_vi):
///       template VI_EXPORT void CVArray<CVString, CVString&>::SetAtGrow(int, CVString&);
///     (the VI_EXPORT on the instantiation is required: without it a type
///     declared under hidden visibility keeps the member hidden).
/// VTempl.cpp does this for the element types declared in VBaseType.h.
///
/// ARG_TYPE defaults to TYPE&, except for the small point records that the
/// library's arrays pass by value (_VPoint, _VPoint3, _VDPoint3): for them
/// CVArray<_VPoint> names the same type as CVArray<_VPoint, _VPoint>, the
/// geometry part type of the interface.
template <class TYPE>
struct CVArrayDefaultArg {
  typedef TYPE& type;
};
template <>
struct CVArrayDefaultArg<_VPoint> {
  typedef _VPoint type;
};
template <>
struct CVArrayDefaultArg<_VPoint3> {
  typedef _VPoint3 type;
};
template <>
struct CVArrayDefaultArg<_VDPoint3> {
  typedef _VDPoint3 type;
};

template <class TYPE, class ARG_TYPE = typename CVArrayDefaultArg<TYPE>::type>
class CVArray {
 public:
  /// Empty array: no storage, all counts 0, automatic growth.
  CVArray() : data(nullptr), size(0), maxSize(0), growBy(0), modifyStamp(0) {}
  /// Element-wise copy of `src` (needed for arrays of arrays). On allocation
  /// failure the copy is empty.
  CVArray(const CVArray& src) : CVArray() { Copy(src); }
  /// Element-wise copy (Copy). On allocation failure the array is unchanged.
  CVArray& operator=(const CVArray& src) {
    if (this != &src) Copy(src);
    return *this;
  }
  /// Destroys the `size` elements in ascending order and frees the storage.
  virtual ~CVArray() {
    DestroyRange(0, size);
    CVMem::Deallocate(data);
  }

  int GetSize() const { return size; }
  TYPE* GetData() { return data; }
  const TYPE* GetData() const { return data; }

  // REQUIRES (all four accessors): 0 <= i < GetSize(). Checked in debug
  // builds only (VI_DCHECK); release builds read without a bounds check.
  const TYPE& GetAt(int i) const { return data[CheckedIndex(i)]; }
  TYPE& GetAt(int i) { return data[CheckedIndex(i)]; }
  TYPE& ElementAt(int i) { return data[CheckedIndex(i)]; }
  const TYPE& ElementAt(int i) const { return data[CheckedIndex(i)]; }
  TYPE& operator[](int i) { return data[CheckedIndex(i)]; }
  const TYPE& operator[](int i) const { return data[CheckedIndex(i)]; }

  /// Sets the number of elements. `nGrowBy` other than -1 replaces the growth
  /// step first (0 = automatic). 0 empties the array and frees its storage.
  /// Returns false when storage cannot be allocated (or `newSize` < 0); the
  /// array is then unchanged, except that a failed first allocation leaves it
  /// empty.
  bool SetSize(int newSize, int nGrowBy = -1);

  /// Stores `v` at `i` and bumps modifyStamp.
  // REQUIRES: 0 <= i < GetSize().
  void SetAt(int i, ARG_TYPE v) {
    VI_DCHECK(i >= 0 && i < size);
    ++modifyStamp;
    data[i] = v;
  }

  /// Stores `v` at `i`, growing the array to i + 1 elements when needed (new
  /// elements in between are default elements). `i == -1` empties the array
  /// and stores nothing; other negative `i` do nothing. On allocation failure
  /// the array is unchanged and nothing is stored.
  void SetAtGrow(int i, ARG_TYPE v);

  /// Appends `v`; returns its index (the old size). On allocation failure the
  /// array is unchanged and nothing is stored (the old size is still returned).
  int Add(ARG_TYPE v) {
    const int idx = size;
    const int alias = AliasIndex(v);
    if (SetSize(idx + 1) && idx < size) {
      ++modifyStamp;
      data[idx] = alias >= 0 ? data[alias] : static_cast<const TYPE&>(v);
    }
    return idx;
  }

  /// Appends copies of the elements of `src` (which may be this array);
  /// returns the old size. Appending nothing to nothing leaves no storage.
  int Append(const CVArray& src) {
    const int old = size;
    const int n = src.size;
    if (old + n == 0) {
      SetSize(0);
      return old;
    }
    if (!SetSize(old + n)) return old;
    for (int k = 0; k < n; ++k) data[old + k] = src.data[k];
    return old;
  }

  /// Makes this array an element-wise copy of `src`. On allocation failure
  /// the array is unchanged.
  void Copy(const CVArray& src) {
    const int n = src.size;
    if (!SetSize(n)) return;
    if (this == &src) return;
    for (int k = 0; k < n; ++k) data[k] = src.data[k];
  }

  /// Inserts `count` copies of `v` at `i`, moving elements i.. up; when
  /// `i` >= size the array first grows to i + count. On allocation failure (or
  /// i < 0, count < 1) the array is unchanged.
  void InsertAt(int i, ARG_TYPE v, int count = 1);

  /// Destroys elements i .. i + count - 1 and moves the tail down. Capacity
  /// and modifyStamp do not change. A range running past the end is cut at
  /// the end; an empty or negative range does nothing.
  void RemoveAt(int i, int count = 1) {
    if (i < 0 || count <= 0 || i >= size) return;
    if (count > size - i) count = size - i;
    DestroyRange(i, i + count);
    const int tail = size - (i + count);
    if (tail > 0) {
      std::memmove(static_cast<void*>(data + i), static_cast<const void*>(data + i + count),
                   static_cast<std::size_t>(tail) * sizeof(TYPE));
    }
    size -= count;
  }

  /// Empties the array and frees its storage (SetSize(0)).
  void RemoveAll() { SetSize(0); }

  // Fields in interface order; see the class comment.
  TYPE* data;       // element storage, or null when never allocated/emptied
  int size;         // live elements
  int maxSize;      // element slots in `data`
  int growBy;       // fixed growth step, 0 = automatic
  int modifyStamp;  // +1 per store through SetAt / SetAtGrow / Add

 private:
  // `i`, after the debug check of the accessors' contract.
  int CheckedIndex(int i) const {
    VI_DCHECK(i >= 0 && i < size);
    return i;
  }
  void ConstructRange(int from, int to) {
    if (to <= from) return;
    std::memset(static_cast<void*>(data + from), 0, static_cast<std::size_t>(to - from) * sizeof(TYPE));
    for (int k = from; k < to; ++k) ::new (static_cast<void*>(data + k)) TYPE;
  }
  void DestroyRange(int from, int to) {
    for (int k = from; k < to; ++k) data[k].~TYPE();
  }
  // Index of the live element `v` refers to, or -1 when `v` lies outside this
  // array's storage; lets Add/SetAtGrow/InsertAt re-find a value passed by
  // reference from this very array after the storage moved.
  int AliasIndex(const TYPE& v) const {
    if (data == nullptr) return -1;
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(std::addressof(v));
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(data);
    if (a < b || a >= b + static_cast<std::uintptr_t>(size) * sizeof(TYPE)) return -1;
    return static_cast<int>((a - b) / sizeof(TYPE));
  }
};

template <class TYPE, class ARG_TYPE>
bool CVArray<TYPE, ARG_TYPE>::SetSize(int newSize, int nGrowBy) {
  if (nGrowBy != -1) growBy = nGrowBy;
  if (newSize < 0) return false;
  if (newSize == 0) {
    DestroyRange(0, size);
    CVMem::Deallocate(data);
    data = nullptr;
    size = maxSize = 0;
    return true;
  }
  if (data == nullptr) {
    const long long bytes = vtempl_internal::RoundedArrayBytes(newSize, sizeof(TYPE));
    void* block = bytes < 0 ? nullptr
                            : CVMem::Allocate(static_cast<unsigned int>(bytes), VTEMPL_FILE,
                                              VTEMPL_ARRAY_FIRST_LINE);
    if (block == nullptr) {
      size = maxSize = 0;
      return false;
    }
    data = static_cast<TYPE*>(block);
    ConstructRange(0, newSize);
    size = maxSize = newSize;
    return true;
  }
  if (newSize <= maxSize) {
    if (newSize > size) {
      ConstructRange(size, newSize);
    } else {
      DestroyRange(newSize, size);
    }
    size = newSize;
    return true;
  }
  long long step = growBy;
  if (step == 0) {
    step = size / 8;
    if (step < 4) step = 4;
    if (step > 1024) step = 1024;
  }
  long long newMax = static_cast<long long>(maxSize) + step;
  if (newMax < newSize) newMax = newSize;
  const long long bytes = vtempl_internal::RoundedArrayBytes(newMax, sizeof(TYPE));
  if (bytes < 0 || newMax > 0x7FFFFFFFLL) return false;
  void* block =
      CVMem::Allocate(static_cast<unsigned int>(bytes), VTEMPL_FILE, VTEMPL_ARRAY_GROW_LINE);
  if (block == nullptr) return false;
  TYPE* fresh = static_cast<TYPE*>(block);
  std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data),
              static_cast<std::size_t>(size) * sizeof(TYPE));
  // The old elements were relocated, not copied: free without destroying.
  CVMem::Deallocate(data);
  data = fresh;
  ConstructRange(size, newSize);
  size = newSize;
  maxSize = static_cast<int>(newMax);
  return true;
}

template <class TYPE, class ARG_TYPE>
void CVArray<TYPE, ARG_TYPE>::SetAtGrow(int i, ARG_TYPE v) {
  if (i == -1) {
    SetSize(0);
    return;
  }
  if (i < 0) return;
  if (i < size) {
    if (data != nullptr) {
      ++modifyStamp;
      data[i] = v;
    }
    return;
  }
  const int alias = AliasIndex(v);
  if (!SetSize(i + 1) || data == nullptr || i >= size) return;
  ++modifyStamp;
  data[i] = alias >= 0 ? data[alias] : static_cast<const TYPE&>(v);
}

template <class TYPE, class ARG_TYPE>
void CVArray<TYPE, ARG_TYPE>::InsertAt(int i, ARG_TYPE v, int count) {
  if (i < 0 || count <= 0) return;
  int alias = AliasIndex(v);
  if (i < size) {
    const int old = size;
    if (static_cast<long long>(old) + count > 0x7FFFFFFFLL || !SetSize(old + count)) return;
    // SetSize constructed `count` elements at the end; they are about to be
    // overwritten by the moved tail, so destroy them first.
    DestroyRange(old, old + count);
    std::memmove(static_cast<void*>(data + i + count), static_cast<const void*>(data + i),
                 static_cast<std::size_t>(old - i) * sizeof(TYPE));
    ConstructRange(i, i + count);
    if (alias >= i) alias += count;
  } else {
    if (static_cast<long long>(i) + count > 0x7FFFFFFFLL || !SetSize(i + count)) return;
  }
  for (int k = i; k < i + count; ++k) {
    data[k] = alias >= 0 ? data[alias] : static_cast<const TYPE&>(v);
  }
}

// Layout the interface fixes (32-bit target).
#if __SIZEOF_POINTER__ == 4
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace vtempl_internal {
using LayoutProbe = CVArray<_VPoint, _VPoint>;
}  // namespace vtempl_internal
static_assert(sizeof(vtempl_internal::LayoutProbe) == 24, "CVArray layout");
static_assert(offsetof(vtempl_internal::LayoutProbe, data) == 4, "CVArray::data");
static_assert(offsetof(vtempl_internal::LayoutProbe, size) == 8, "CVArray::size");
static_assert(offsetof(vtempl_internal::LayoutProbe, maxSize) == 12, "CVArray::maxSize");
static_assert(offsetof(vtempl_internal::LayoutProbe, growBy) == 16, "CVArray::growBy");
static_assert(offsetof(vtempl_internal::LayoutProbe, modifyStamp) == 20, "CVArray::modifyStamp");
#pragma GCC diagnostic pop
#endif
// The x86 layout: a 4-byte header wherever doubles align to 4; elsewhere
// the header keeps the objects aligned.
static_assert(alignof(double) != 4 || vtempl_internal::CountedHeaderBytes<double>() == 4,
              "counted-block header of the 32-bit x86 layout");
static_assert(vtempl_internal::CountedHeaderBytes<double>() % alignof(double) == 0,
              "objects of a counted block stay aligned");
static_assert(vtempl_internal::CountedHeaderBytes<char>() == 4, "a byte block keeps 4 bytes");

// SetAtGrow instantiations exported from VTempl.cpp. Declared here so that no
// other translation unit emits its own (hidden) copy.
extern template void CVArray<double, double&>::SetAtGrow(int, double&);
extern template void CVArray<_VPoint, _VPoint>::SetAtGrow(int, _VPoint);
extern template void CVArray<_VPoint3, _VPoint3>::SetAtGrow(int, _VPoint3);
extern template void CVArray<_VDPoint3, _VDPoint3>::SetAtGrow(int, _VDPoint3);
extern template void CVArray<char*, char*>::SetAtGrow(int, char*);
extern template void CVArray<CVArray<_VPoint, _VPoint>*, CVArray<_VPoint, _VPoint>*>::SetAtGrow(
    int, CVArray<_VPoint, _VPoint>*);
extern template void CVArray<CVArray<_VPoint3, _VPoint3>*, CVArray<_VPoint3, _VPoint3>*>::SetAtGrow(
    int, CVArray<_VPoint3, _VPoint3>*);
extern template void CVArray<CVArray<_VPoint, _VPoint>, CVArray<_VPoint, _VPoint>&>::SetAtGrow(
    int, CVArray<_VPoint, _VPoint>&);
extern template void CVArray<CVArray<_VPoint3, _VPoint3>, CVArray<_VPoint3, _VPoint3>&>::SetAtGrow(
    int, CVArray<_VPoint3, _VPoint3>&);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VTEMPL_H
