// CVString: the library's owned UTF-16 string (16-bit code units).
//
// Each string exclusively owns one CVMem block: an 8-byte CVStringData
// header (length, capacity) followed by capacity + 1 zero-filled units; the
// object points at the first unit. Copies are deep; nothing is shared or
// reference counted. Pointers returned by the accessors stay valid until the
// next mutating call. 8-bit text is code page 0 (CVCMMap).
// Thread-compatible: one thread at a time per object; no global state.
#ifndef TESSEL_VI_VOS_VSTRING_H
#define TESSEL_VI_VOS_VSTRING_H

#include <cstddef>

#include "vi/vos/VDefine.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

/// Header of a string's storage block, directly before the text.
struct VI_EXPORT CVStringData {
  CVStringData();
  int nDataLength;   ///< code units in the text, without terminator
  int nAllocLength;  ///< code units the block holds, without terminator
};

class VI_EXPORT CVString {
 public:
  /// Empty, without storage.
  CVString();
  /// Code page 0 text; null or "" gives an empty string without storage.
  /// The capacity is the byte count, the length the number of units made.
  CVString(const char* s);
  /// Null or empty gives an empty string; otherwise an exact-size copy.
  CVString(const unsigned short* s);
  CVString(const CVString& o);
  /// Takes `o`'s storage; `o` is left empty.
  CVString(CVString&& o) noexcept;
  virtual ~CVString();

  /// In place when the capacity holds `o`'s length, else an exact copy.
  CVString& operator=(const CVString& o);
  CVString& operator=(CVString&& o) noexcept;
  CVString& operator=(const char* s);
  /// Null or empty frees the storage; reuses the block when it is big enough.
  CVString& operator=(const unsigned short* s);

  // --- Access. The length field, not the terminator, is authoritative.
  int GetLength() const;
  int GetCharCount() const;
  bool IsEmpty() const;
  /// Frees the storage.
  void Empty();
  /// Unit `i`, or 0 when `i` is outside [0, length).
  unsigned short GetAt(int i) const;
  /// Stores `ch` at `i` when inside [0, length); a 0 unit cuts the length to `i`.
  void SetAt(int i, int ch);
  /// Unit `i` without bounds check (0 without storage).
  // REQUIRES: 0 <= i <= GetLength() when the string has storage.
  unsigned short operator[](int i) const;
  /// The text, or null for an empty string without storage.
  operator const unsigned short*() const;
  operator unsigned short*();
  /// Address of unit `i` of the storage, null without storage. Never allocates.
  unsigned short* GetBuffer(int i);
  /// Replaces the storage by a zeroed block of exactly `n` units keeping the
  /// first min(n, length) units; the length becomes `n` whatever the caller
  /// writes. `n <= 0` or allocation failure: null and an empty string.
  unsigned short* GetBufferSetLength(int n);
  /// Does nothing: the length is not recomputed.
  void ReleaseBuffer();

  // --- Comparison: the sign-carrying results of wcscmp / _wcsicmp.
  /// Null or empty `s`: 1 when this string is non-empty, else 0; a string
  /// without storage compares 1 against any non-empty `s`.
  int Compare(const unsigned short* s) const;
  int Compare(const char* s) const;
  int CompareNoCase(const unsigned short* s) const;
  int CompareNoCase(const char* s) const;
  /// Both empty 0, only this empty -1, only `o` empty 1.
  int Compare(CVString o) const;
  int CompareNoCase(CVString o) const;

  // --- Search: unit indices, -1 when not found. A negative start counts as 0.
  int Find(int ch, int start = 0) const;
  int Find(const unsigned short* sub, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(int ch) const;
  int FindOneOf(const unsigned short* set) const;

  // --- Extraction: new strings; this one is unchanged.
  // REQUIRES: first >= 0.
  CVString Mid(int first, int count) const;
  CVString Mid(int first) const;
  CVString Left(int count) const;
  CVString Right(int count) const;

  // --- Concatenation. Every append builds a new exact-size block.
  CVString& operator+=(const CVString& o);
  CVString& operator+=(const char* s);
  CVString& operator+=(unsigned short ch);
  CVString& operator+=(const unsigned short* s);

  // --- Editing in place. Case changes touch ASCII letters only.
  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  /// Only U+0020 counts as white space.
  void TrimLeft();
  void TrimRight();
  void TrimLeft(unsigned char ch);
  void TrimRight(unsigned char ch);
  /// Removes leading / trailing units contained in `set`; null or "" does nothing.
  void TrimLeft(const unsigned short* set);
  void TrimRight(const unsigned short* set);
  /// Returns the number of units replaced.
  int Replace(unsigned short from, unsigned short to);
  /// Replaces non-overlapping occurrences left to right; returns their count
  /// (0 when either text is null, `from` is empty or this string is empty).
  int Replace(const unsigned short* from, const unsigned short* to);
  /// As Replace, but a null `to` removes the occurrences.
  int AllowNullReplace(const unsigned short* from, const unsigned short* to);
  /// Returns the new length, or -1 (unchanged) when allocation fails.
  int Delete(int index, int count);
  /// Returns 0 for an empty string (it becomes `ch`), the new length plus one
  /// for a non-zero `ch`, `index` for a 0 unit (which truncates there), or -1
  /// when allocation fails.
  int Insert(int index, unsigned short ch);
  /// Returns -1 for a null or empty `s` (an empty string is assigned `s` and
  /// 0 returned), else the new length plus one; -1 when allocation fails.
  int Insert(int index, const unsigned short* s);
  /// printf-style formatting of 16-bit text (FormatText); the whole result is
  /// assigned however long it is. Null `fmt` does nothing.
  void Format(const unsigned short* fmt, ...);
  /// atoi of the code page 0 form; 0 for an empty string.
  int ConvertToInt() const;

 private:
  unsigned short* m_pchData;  // first unit of the owned block's text, or null
};

/// Concatenation: copies the left side and appends the right side.
VI_EXPORT CVString operator+(const CVString& a, const CVString& b);
VI_EXPORT CVString operator+(const CVString& a, const char* b);
VI_EXPORT CVString operator+(const CVString& a, const unsigned short* b);
VI_EXPORT CVString operator+(const char* a, const CVString& b);
VI_EXPORT CVString operator+(const unsigned short* a, const CVString& b);

/// Hash for CVString keys: h = h * 131 + unit up to the terminator, 32-bit
/// wrap-around, top bit cleared; 0 for a string without storage or with
/// first unit 0. Stateless.
struct VI_EXPORT CVStringHash {
  std::size_t operator()(const CVString& s) const;
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVString) == 8, "CVString is vtable + text pointer");
#endif
static_assert(sizeof(CVString) == 2 * sizeof(void*), "CVString is vtable + text pointer");
static_assert(sizeof(CVStringData) == 8, "CVStringData is length then capacity");
static_assert(offsetof(CVStringData, nDataLength) == 0, "length first");
static_assert(offsetof(CVStringData, nAllocLength) == 4, "capacity second");

// Arrays of strings are exported from VString.cpp; a CVString holds only a
// pointer to its own block, so it relocates bitwise as CVArray requires.
extern template void CVArray<CVString, CVString&>::SetAtGrow(int, CVString&);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSTRING_H
