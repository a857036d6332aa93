// CVString: storage, access, 16-bit comparison, search, extraction,
// concatenation and editing. The code page 0 (8-bit) entry points live in
// VStringAnsi.cpp, formatting in VStringFormat.cpp.
//
// Every result block is allocated before the old one is released, so a failed
// allocation leaves the string as it was unless a member says otherwise.
#include "vi/vos/VString.h"

#include <climits>
#include <cstring>
#include <new>

#include "vi/vos/VCheck.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VWChar.h"
#include "vi/vos/vbase/VStringBlock.h"
#include "vi/vos/vbase/VUnitSearch.h"

namespace _mirvo_vi {

// Text lives in one heap block: a header with length and capacity, then the 16-bit units and a 0
// terminator. A string holds a single pointer to the first unit, null when it has no storage. The
// vstring helpers create and release blocks; appends, inserts and deletes build a fresh block,
// copy the pieces in, set nDataLength, free the old block and adopt the new one. Some members stop
// at the terminator and others go by nDataLength, so anything that writes units directly has to
// keep the two in step. The byte arithmetic in NewBlock relies on the header size checked here.
static_assert(sizeof(CVStringData) == 8, "CVStringData is two 32-bit fields");

namespace vstring {

const char kSourceFile[] = "engine/dev/src/vi/vos/vbase/VString";

// Returns a pointer to the first text unit, not to the allocation, with length 0 and all units
// zero. The caller sets nDataLength after filling the text. A capacity of 0 is valid and gives a
// block holding just a terminator.
unsigned short* NewBlock(int capacity, int line) {
  // 2 * capacity + 10 must stay a positive 32-bit size.
  if (capacity < 0 || capacity > (INT_MAX - 10) / 2) return nullptr;
  // 8 header bytes, two per unit, and two for the terminator: capacity 3 takes 6 + 10 = 16 bytes.
  const unsigned int bytes = 2u * static_cast<unsigned int>(capacity) + 10u;
  void* block = CVMem::Allocate(bytes, kSourceFile, line);
  if (block == nullptr) return nullptr;
  // The zero fill supplies the terminator. Callers copy exactly their units and never write a
  // closing 0 themselves.
  std::memset(block, 0, bytes);
  CVStringData* header = new (block) CVStringData();
  header->nAllocLength = capacity;
  return reinterpret_cast<unsigned short*>(header + 1);
}

// Copies exactly n units without looking for a terminator, so src may point into the middle of a
// longer text, as it does in Mid. The capacity equals n, leaving no spare room.
unsigned short* NewCopy(const unsigned short* src, int n, int line) {
  VI_DCHECK(n >= 1 && src != nullptr);
  unsigned short* text = NewBlock(n, line);
  if (text == nullptr) return nullptr;
  std::memcpy(text, src, static_cast<size_t>(n) * 2);
  Header(text)->nDataLength = n;
  return text;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The address handed
// back to CVMem is the header's, because that is where the allocation starts.
void FreeBlock(unsigned short*& text) {
  if (text == nullptr) return;
  CVMem::Deallocate(Header(text));
  text = nullptr;
}

// A plain zeroed buffer with no header: `units` must already count the terminator, and the result
// goes to CVMem::Deallocate, never to FreeBlock, which would step back over a header that is not
// there.
unsigned short* NewScratch(int units, int line) {
  if (units <= 0 || units > INT_MAX / 2) return nullptr;
  const unsigned int bytes = 2u * static_cast<unsigned int>(units);
  void* p = CVMem::Allocate(bytes, kSourceFile, line);
  if (p != nullptr) std::memset(p, 0, bytes);
  return static_cast<unsigned short*>(p);
}

}  // namespace vstring

namespace {

using vstring::CapacityOf;
using vstring::FreeBlock;
using vstring::Header;
using vstring::LengthOf;
using vstring::NewBlock;
using vstring::NewCopy;
using vstring::NewScratch;

int Len16(const unsigned short* s) { return static_cast<int>(wcslen(s)); }

bool IsSpaceUnit(unsigned short u, const void*) { return iswspace(u) != 0; }
// `ch` points to an 8-bit value that is widened for the comparison, so units above 255 cannot
// match.
bool IsSameUnit(unsigned short u, const void* ch) {
  return u == *static_cast<const unsigned char*>(ch);
}
// wcschr also matches the terminator of the set, so a 0 unit would count as a member. Both trim
// loops avoid this by testing only units in front of the text's terminator.
bool IsInSet(unsigned short u, const void* set) {
  return wcschr(static_cast<const unsigned short*>(set), u) != nullptr;
}
using UnitTest = bool (*)(unsigned short, const void*);

// Index of the first occurrence of `pat` (plen >= 1 units) in text[from, len),
// or -1. Bounded by the length field, not by terminators; linear in the
// units between `from` and the end of the occurrence found.
int FindUnits(const unsigned short* text, int len, int from, const unsigned short* pat,
              int plen) {
  // from == len is allowed and searches an empty range. ReplaceUnits gets there when an occurrence
  // ends exactly at the end of the text.
  if (from > len) return -1;
  const int at = vbase_internal::FindUnitsInLength(text + from, len - from, pat, plen);
  return at < 0 ? -1 : from + at;
}

}  // namespace

CVStringData::CVStringData() : nDataLength(0), nAllocLength(0) {}

// --- Construction and assignment ------------------------------------------

CVString::CVString() : m_pchData(nullptr) {}

CVString::CVString(const unsigned short* s) : m_pchData(nullptr) {
  if (s == nullptr || s[0] == 0) return;
  m_pchData = NewCopy(s, Len16(s), 267);
}

// Copies by the length field, so 0 units inside the counted range are carried over. A source with
// storage but length 0 gives a string without storage.
CVString::CVString(const CVString& o) : m_pchData(nullptr) {
  const int n = LengthOf(o.m_pchData);
  if (n < 1) return;
  m_pchData = NewCopy(o.m_pchData, n, 267);
}

CVString::CVString(CVString&& o) noexcept : m_pchData(o.m_pchData) { o.m_pchData = nullptr; }

CVString::~CVString() { FreeBlock(m_pchData); }

// A source without storage releases this string's block, while a source with a zero-length block
// leaves an existing block in place, cleared. Capacity can therefore outlive the text.
CVString& CVString::operator=(const CVString& o) {
  if (this == &o) return *this;
  if (o.m_pchData == nullptr) {
    FreeBlock(m_pchData);
    return *this;
  }
  const int n = LengthOf(o.m_pchData);
  if (m_pchData != nullptr && CapacityOf(m_pchData) >= n) {
    // Clearing the full capacity first means no old units remain behind a shorter text, and the
    // new text ends in a 0 when n is below the capacity.
    std::memset(m_pchData, 0, static_cast<size_t>(CapacityOf(m_pchData)) * 2);
    std::memcpy(m_pchData, o.m_pchData, static_cast<size_t>(n) * 2);
    Header(m_pchData)->nDataLength = n;
    return *this;
  }
  // The old block goes before the new one is requested, so a failed allocation here leaves the
  // string empty rather than unchanged.
  FreeBlock(m_pchData);
  if (n >= 1) m_pchData = NewCopy(o.m_pchData, n, 267);
  return *this;
}

CVString& CVString::operator=(CVString&& o) noexcept {
  if (this != &o) {
    FreeBlock(m_pchData);
    m_pchData = o.m_pchData;
    o.m_pchData = nullptr;
  }
  return *this;
}

CVString& CVString::operator=(const unsigned short* s) {
  if (s == nullptr || s[0] == 0) {
    FreeBlock(m_pchData);
    return *this;
  }
  const int n = Len16(s);
  if (m_pchData != nullptr && CapacityOf(m_pchData) >= n) {
    // `s` may point into this very block (a trimmed tail, GetBuffer): move
    // first, then clear everything past the new text.
    const int cap = CapacityOf(m_pchData);
    // memmove because the ranges can overlap: assigning the tail "cd" of "abcd" moves two units
    // down, and the memset then clears the other two.
    std::memmove(m_pchData, s, static_cast<size_t>(n) * 2);
    std::memset(m_pchData + n, 0, static_cast<size_t>(cap - n) * 2);
    Header(m_pchData)->nDataLength = n;
    return *this;
  }
  // A terminated tail of this block is never longer than its capacity and so takes the branch
  // above; freeing first does not pull `s` away. As in copy assignment, a failed allocation leaves
  // the string empty.
  FreeBlock(m_pchData);
  m_pchData = NewCopy(s, n, 267);
  return *this;
}

// --- Access ------------------------------------------------------------------

int CVString::GetLength() const { return LengthOf(m_pchData); }

int CVString::GetCharCount() const { return LengthOf(m_pchData); }

// Tests the length, not the pointer: a block with length 0 is empty too, so a non-null m_pchData
// does not imply text.
bool CVString::IsEmpty() const { return LengthOf(m_pchData) == 0; }

void CVString::Empty() { FreeBlock(m_pchData); }

unsigned short CVString::GetAt(int i) const {
  if (m_pchData == nullptr || i < 0 || i >= LengthOf(m_pchData)) return 0;
  return m_pchData[i];
}

// Storing 0 cuts the text there: SetAt(1, 0) on "abcd" sets the length to 1, and the block keeps
// its capacity. The test uses the value narrowed to 16 bits, so 0x10000 cuts as well.
void CVString::SetAt(int i, int ch) {
  if (m_pchData == nullptr || i < 0 || i >= LengthOf(m_pchData)) return;
  m_pchData[i] = static_cast<unsigned short>(ch);
  if (static_cast<unsigned short>(ch) == 0) Header(m_pchData)->nDataLength = i;
}

// Unlike GetAt, the range is the caller's duty. An index equal to the length is permitted and
// reads the terminator.
unsigned short CVString::operator[](int i) const {
  VI_DCHECK(m_pchData == nullptr || (i >= 0 && i <= LengthOf(m_pchData)));
  return m_pchData == nullptr ? 0 : m_pchData[i];
}

CVString::operator const unsigned short*() const { return m_pchData; }

// Gives direct access to the block, or null without storage. Writes through it do not touch
// nDataLength, and the pointer dies as soon as an edit replaces or frees the block.
CVString::operator unsigned short*() { return m_pchData; }

// `i` is an offset into the text, not a requested size; nothing is grown or bounds-checked.
unsigned short* CVString::GetBuffer(int i) {
  return m_pchData == nullptr ? nullptr : m_pchData + i;
}

// Always replaces the block, so earlier pointers become invalid. The length becomes n at once,
// whatever the caller writes later: "abcd" with n = 2 gives "ab", with n = 6 it gives length 6
// ending in two 0 units. For n <= 0 or a failed allocation the string ends up empty and the result
// is null.
unsigned short* CVString::GetBufferSetLength(int n) {
  const int oldLen = LengthOf(m_pchData);
  unsigned short* fresh = n > 0 ? NewBlock(n, 1875) : nullptr;
  if (fresh != nullptr) {
    const int keep = oldLen < n ? oldLen : n;
    if (keep > 0) std::memcpy(fresh, m_pchData, static_cast<size_t>(keep) * 2);
    Header(fresh)->nDataLength = n;
  }
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return fresh;
}

void CVString::ReleaseBuffer() {}

// --- Comparison --------------------------------------------------------------

int CVString::Compare(const unsigned short* s) const {
  // A null argument counts as an empty text, so it equals an empty string.
  if (s == nullptr || s[0] == 0) return IsEmpty() ? 0 : 1;
  if (m_pchData == nullptr) return 1;
  return wcscmp(m_pchData, s);
}

int CVString::CompareNoCase(const unsigned short* s) const {
  if (s == nullptr || s[0] == 0) return IsEmpty() ? 0 : 1;
  if (m_pchData == nullptr) return 1;
  return _wcsicmp(m_pchData, s);
}

// An empty string sorts before any non-empty one. Settling those cases by length first also keeps
// null pointers away from wcscmp.
int CVString::Compare(CVString o) const {
  const bool thisEmpty = GetLength() == 0;
  const bool otherEmpty = o.GetLength() == 0;
  if (thisEmpty && otherEmpty) return 0;
  if (thisEmpty) return -1;
  if (otherEmpty) return 1;
  return wcscmp(m_pchData, o.m_pchData);
}

int CVString::CompareNoCase(CVString o) const {
  const bool thisEmpty = GetLength() == 0;
  const bool otherEmpty = o.GetLength() == 0;
  if (thisEmpty && otherEmpty) return 0;
  if (thisEmpty) return -1;
  if (otherEmpty) return 1;
  return _wcsicmp(m_pchData, o.m_pchData);
}

// --- Search ------------------------------------------------------------------

int CVString::Find(int ch, int start) const {
  const int len = GetLength();
  // Rejects start == len, which the substring overload below accepts.
  if (len == 0 || start >= len) return -1;
  if (start < 0) start = 0;
  const unsigned short* hit = wcschr(m_pchData + start, static_cast<unsigned short>(ch));
  return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

int CVString::Find(const unsigned short* sub, int start) const {
  const int len = GetLength();
  // start == len passes and searches from the terminator: an empty `sub` is then found at len, any
  // other gives -1.
  if (len == 0 || sub == nullptr || len < start) return -1;
  if (start < 0) start = 0;
  const unsigned short* hit = wcsstr(m_pchData + start, sub);
  return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

int CVString::ReverseFind(int ch) const {
  if (IsEmpty()) return -1;
  const unsigned short* hit = wcsrchr(m_pchData, static_cast<unsigned short>(ch));
  return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

int CVString::FindOneOf(const unsigned short* set) const {
  if (IsEmpty() || set == nullptr) return -1;
  const unsigned short* hit = wcspbrk(m_pchData, set);
  return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

// --- Extraction --------------------------------------------------------------

CVString CVString::Mid(int first, int count) const {
  VI_DCHECK(first >= 0);
  CVString out;
  const int len = GetLength();
  if (first < 0) first = 0;  // not a caller contract; kept in bounds
  if (m_pchData == nullptr || first >= len || count <= 0) return out;
  // Comparing count with len - first avoids the sum first + count, which could overflow. For
  // "hello", Mid(3, 10) has 2 units left, so n = 2 and the result is "lo".
  const int n = count < len - first ? count : len - first;
  out.m_pchData = NewCopy(m_pchData + first, n, 267);
  return out;
}

CVString CVString::Mid(int first) const {
  VI_DCHECK(first >= 0);
  const int len = GetLength();
  if (first < 0) first = 0;
  // A first beyond the end makes this count negative, which the two-argument Mid answers with an
  // empty string.
  return Mid(first, len - first);
}

CVString CVString::Left(int count) const { return Mid(0, count); }

CVString CVString::Right(int count) const {
  if (count < 0) count = 0;
  const int len = GetLength();
  // Right(2) of "hello" becomes Mid(3, 2), "lo"; a count of 5 or more starts at 0 and yields the
  // whole text.
  return Mid(count < len ? len - count : 0, count);
}

// --- Concatenation -----------------------------------------------------------

CVString& CVString::operator+=(const CVString& o) {
  // Returning early for an empty operand avoids a needless reallocation and keeps its possibly
  // null pointer out of memcpy.
  if (o.IsEmpty()) return *this;
  if (IsEmpty()) return *this = o;
  const int len = GetLength();
  const int olen = o.GetLength();
  // Guards the sum len + olen itself; NewBlock then applies its lower capacity limit. Either way
  // the string stays unchanged, with no error reported to the caller.
  if (olen > INT_MAX - len) return *this;
  unsigned short* fresh = NewBlock(len + olen, 267);
  if (fresh == nullptr) return *this;
  std::memcpy(fresh, m_pchData, static_cast<size_t>(len) * 2);
  std::memcpy(fresh + len, o.m_pchData, static_cast<size_t>(olen) * 2);
  Header(fresh)->nDataLength = len + olen;
  // Freed only after both copies, which is what makes s += s work: `o` may be this very string.
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return *this;
}

CVString& CVString::operator+=(unsigned short ch) {
  const int len = GetLength();
  unsigned short* fresh = NewBlock(len + 1, 267);
  if (fresh == nullptr) return *this;
  if (len > 0) std::memcpy(fresh, m_pchData, static_cast<size_t>(len) * 2);
  fresh[len] = ch;
  Header(fresh)->nDataLength = len + 1;
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return *this;
}

// `s` may point into this string's own text, since the old block is read to the end before it is
// released.
CVString& CVString::operator+=(const unsigned short* s) {
  if (s == nullptr || s[0] == 0) return *this;
  const int len = GetLength();
  const int slen = Len16(s);
  if (slen > INT_MAX - len) return *this;
  unsigned short* fresh = NewBlock(len + slen, 982);
  if (fresh == nullptr) return *this;
  if (len > 0) std::memcpy(fresh, m_pchData, static_cast<size_t>(len) * 2);
  std::memcpy(fresh + len, s, static_cast<size_t>(slen) * 2);
  Header(fresh)->nDataLength = len + slen;
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return *this;
}

// If the append cannot get memory, the result is a copy of `a` alone.
CVString operator+(const CVString& a, const CVString& b) {
  CVString r(a);
  r += b;
  return r;
}

CVString operator+(const CVString& a, const unsigned short* b) {
  CVString r(a);
  r += b;
  return r;
}

CVString operator+(const unsigned short* a, const CVString& b) {
  CVString r(a);
  r += b;
  return r;
}

// --- Editing -----------------------------------------------------------------

void CVString::MakeUpper() {
  // Case is changed in place, so length and capacity stay; the guard keeps a null pointer from the
  // library call.
  if (!IsEmpty()) _wcsupr(m_pchData);
}

void CVString::MakeLower() {
  if (!IsEmpty()) _wcslwr(m_pchData);
}

void CVString::MakeReverse() {
  if (!IsEmpty()) _wcsrev(m_pchData);
}

namespace {

// Shared body of the three left trims: drops the leading units that `drop`
// accepts, up to the terminator. The kept text goes through a scratch copy
// and is assigned back, so the block (and its capacity) is reused.
void TrimLeftBy(CVString& s, unsigned short*& text, UnitTest drop, const void* arg, int line) {
  if (text == nullptr) return;
  int i = 0;
  while (text[i] != 0 && drop(text[i], arg)) ++i;
  if (i == 0) return;
  // Every unit was dropped, so the storage is released instead of keeping an empty block.
  if (text[i] == 0) {
    FreeBlock(text);
    return;
  }
  const int kept = Len16(text + i);
  // The extra unit stays zero and terminates the scratch text, which the assignment needs to
  // measure it. For "  ab", i = 2, kept = 2 and the scratch holds 3 units.
  unsigned short* scratch = NewScratch(kept + 1, line);
  if (scratch == nullptr) return;  // unchanged
  std::memcpy(scratch, text + i, static_cast<size_t>(kept) * 2);
  s = static_cast<const unsigned short*>(scratch);
  CVMem::Deallocate(scratch);
}

// Shared body of the three right trims; the trailing run is cut at its start
// before the kept text is copied and assigned back.
void TrimRightBy(CVString& s, unsigned short*& text, UnitTest drop, const void* arg, int line) {
  if (text == nullptr) return;
  const int end = Len16(text);
  int j = end;
  while (j > 0 && drop(text[j - 1], arg)) --j;
  if (j == end) return;
  if (j == 0) {
    FreeBlock(text);
    return;
  }
  // Cuts the text while nDataLength still has the old value; the assignment below sets it to j.
  // For "ab  ", j stops at 2.
  text[j] = 0;
  unsigned short* scratch = NewScratch(j + 1, line);
  if (scratch == nullptr) {
    FreeBlock(text);  // documented: a failed right trim empties the string
    return;
  }
  std::memcpy(scratch, text, static_cast<size_t>(j) * 2);
  s = static_cast<const unsigned short*>(scratch);
  CVMem::Deallocate(scratch);
}

}  // namespace

void CVString::TrimLeft() { TrimLeftBy(*this, m_pchData, IsSpaceUnit, nullptr, 1477); }

void CVString::TrimLeft(unsigned char ch) { TrimLeftBy(*this, m_pchData, IsSameUnit, &ch, 1522); }

void CVString::TrimLeft(const unsigned short* set) {
  // With no units to match there is nothing to trim, and IsInSet needs a non-null set.
  if (set == nullptr || set[0] == 0) return;
  TrimLeftBy(*this, m_pchData, IsInSet, set, 1575);
}

void CVString::TrimRight() { TrimRightBy(*this, m_pchData, IsSpaceUnit, nullptr, 1621); }

void CVString::TrimRight(unsigned char ch) {
  TrimRightBy(*this, m_pchData, IsSameUnit, &ch, 1674);
}

void CVString::TrimRight(const unsigned short* set) {
  if (set == nullptr || set[0] == 0) return;
  TrimRightBy(*this, m_pchData, IsInSet, set, 1731);
}

// Works in place over the counted length, so units behind an embedded 0 are replaced too.
int CVString::Replace(unsigned short from, unsigned short to) {
  if (IsEmpty() || from == to) return 0;
  const int len = GetLength();
  int count = 0;
  for (int i = 0; i < len; ++i) {
    if (m_pchData[i] == from) {
      m_pchData[i] = to;
      ++count;
    }
  }
  return count;
}

namespace {

// Replaces the non-overlapping occurrences of `from` (flen >= 1) in `text` by
// `to`; the result goes to a fresh exact-size block. Returns the count, 0 with
// `text` untouched when there is none or allocation fails.
int ReplaceUnits(unsigned short*& text, const unsigned short* from, const unsigned short* to,
                 int line) {
  const int len = LengthOf(text);
  const int flen = Len16(from);
  const int tlen = Len16(to);
  int count = 0;
  // Resuming at i + flen keeps matches from overlapping: "aa" is found once in "aaa". The fill
  // pass below must step the same way, or the size computed from this count would not fit.
  for (int i = FindUnits(text, len, 0, from, flen); i >= 0;
       i = FindUnits(text, len, i + flen, from, flen)) {
    ++count;
  }
  if (count == 0) return 0;
  // 64-bit because growth times count can exceed an int. Replacing "-" by "--" in "a-b-c" gives 5
  // + 1 * 2 = 7.
  const long long newLen = len + static_cast<long long>(tlen - flen) * count;
  if (newLen > (INT_MAX - 10) / 2) return 0;
  const int n = static_cast<int>(newLen);
  // Stays null when the replacements remove everything, which leaves the string without storage.
  unsigned short* fresh = nullptr;
  if (n > 0) {
    fresh = NewBlock(n, line);
    if (fresh == nullptr) return 0;
    int out = 0;
    int in = 0;
    // `in` is the first source unit not yet consumed and `out` the next free one in the result. In
    // "a-b-c" with "--", the first hit at 1 copies "a" and "--", giving out = 3 and in = 2; the
    // second, at 3, gives out = 6 and in = 4; the tail "c" fills unit 6.
    for (int hit = FindUnits(text, len, 0, from, flen); hit >= 0;
         hit = FindUnits(text, len, in, from, flen)) {
      std::memcpy(fresh + out, text + in, static_cast<size_t>(hit - in) * 2);
      out += hit - in;
      std::memcpy(fresh + out, to, static_cast<size_t>(tlen) * 2);
      out += tlen;
      in = hit + flen;
    }
    std::memcpy(fresh + out, text + in, static_cast<size_t>(len - in) * 2);
    Header(fresh)->nDataLength = n;
  }
  FreeBlock(text);
  text = fresh;
  return count;
}

// Stands in for a null replacement, since ReplaceUnits measures and copies `to` without a null
// test.
const unsigned short kNoUnits[1] = {0};

}  // namespace

int CVString::Replace(const unsigned short* from, const unsigned short* to) {
  if (from == nullptr || to == nullptr || IsEmpty() || from[0] == 0) return 0;
  return ReplaceUnits(m_pchData, from, to, 2041);
}

// Differs from Replace in one case: a null `to` removes the occurrences, where Replace does
// nothing and returns 0.
int CVString::AllowNullReplace(const unsigned short* from, const unsigned short* to) {
  if (from == nullptr || IsEmpty() || from[0] == 0) return 0;
  return ReplaceUnits(m_pchData, from, to == nullptr ? kNoUnits : to, 2151);
}

// Returns the resulting length, or -1 with the text unchanged when allocation fails. A
// non-positive count or an index past the end removes nothing and returns the current length.
int CVString::Delete(int index, int count) {
  if (IsEmpty()) return 0;
  const int len = GetLength();
  if (count <= 0 || index >= len) return len;
  // A negative index is moved to 0 without shortening count, so Delete(-2, 3) removes the first
  // three units.
  if (index < 0) {
    index = 0;
    if (count > len) count = len;
  } else if (count > len - index) {
    // Delete(4, 10) on "abcdef" is cut to 2 units, leaving "abcd" and returning 4.
    count = len - index;
  }
  const int newLen = len - count;
  if (newLen == 0) {
    FreeBlock(m_pchData);
    return 0;
  }
  unsigned short* fresh = NewBlock(newLen, 2284);
  if (fresh == nullptr) return -1;
  std::memcpy(fresh, m_pchData, static_cast<size_t>(index) * 2);
  std::memcpy(fresh + index, m_pchData + index + count,
              static_cast<size_t>(len - index - count) * 2);
  Header(fresh)->nDataLength = newLen;
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return newLen;
}

// The result depends on the case: 0 for an empty string, the cut position when ch is 0, otherwise
// the new length plus one. Inserting into "abc" makes 4 units and returns 5. Failure gives -1 and
// leaves the text alone.
int CVString::Insert(int index, unsigned short ch) {
  if (IsEmpty()) {
    if (ch == 0) {
      FreeBlock(m_pchData);
      return 0;
    }
    unsigned short* one = NewCopy(&ch, 1, 2338);
    if (one == nullptr) return -1;
    // An empty string may still own a zero-length block, which has to be released before the
    // pointer is replaced.
    FreeBlock(m_pchData);
    m_pchData = one;
    return 0;
  }
  const int len = GetLength();
  if (len == INT_MAX) return -1;
  if (index < 0) index = 0;
  if (index > len) index = len;
  if (ch == 0) {
    // The 0 unit ends the text: what remains is the prefix, in an exact block
    // (a zero-capacity one for index 0, so the string keeps storage).
    unsigned short* fresh = NewBlock(index, 2338);
    if (fresh == nullptr) return -1;
    std::memcpy(fresh, m_pchData, static_cast<size_t>(index) * 2);
    Header(fresh)->nDataLength = index;
    FreeBlock(m_pchData);
    m_pchData = fresh;
    return index;
  }
  unsigned short* fresh = NewBlock(len + 1, 2338);
  if (fresh == nullptr) return -1;
  std::memcpy(fresh, m_pchData, static_cast<size_t>(index) * 2);
  fresh[index] = ch;
  std::memcpy(fresh + index + 1, m_pchData + index, static_cast<size_t>(len - index) * 2);
  Header(fresh)->nDataLength = len + 1;
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return len + 2;
}

int CVString::Insert(int index, const unsigned short* s) {
  if (s == nullptr) return -1;
  if (IsEmpty()) {
    *this = s;
    return 0;
  }
  // An empty `s` gives -1 here, but 0 when the string itself is empty, because that case returned
  // earlier.
  if (s[0] == 0) return -1;
  const int len = GetLength();
  const int slen = Len16(s);
  // The extra 1 leaves room for the returned len + slen + 1.
  if (slen > INT_MAX - 1 - len) return -1;
  if (index < 0) index = 0;
  if (index > len) index = len;
  unsigned short* fresh = NewBlock(len + slen, 2415);
  if (fresh == nullptr) return -1;
  std::memcpy(fresh, m_pchData, static_cast<size_t>(index) * 2);
  std::memcpy(fresh + index, s, static_cast<size_t>(slen) * 2);
  std::memcpy(fresh + index + slen, m_pchData + index, static_cast<size_t>(len - index) * 2);
  Header(fresh)->nDataLength = len + slen;
  FreeBlock(m_pchData);
  m_pchData = fresh;
  // New length plus one: "xy" put into "abcd" gives 6 units and returns 7.
  return len + slen + 1;
}

// Explicit instantiation: the code for this array member is emitted in this translation unit with
// VI_EXPORT applied.
template VI_EXPORT void CVArray<CVString, CVString&>::SetAtGrow(int, CVString&);

// --- Hash --------------------------------------------------------------------

std::size_t CVStringHash::operator()(const CVString& s) const {
  const unsigned short* text = s;
  // Null and empty text share hash 0, matching Compare, which treats them as equal.
  if (text == nullptr || text[0] == 0) return 0;
  unsigned int h = 0;
  // Unsigned arithmetic wraps without undefined behaviour on long text. "ab" gives 97, then 97 *
  // 131 + 98 = 12805; the final mask clears the top bit.
  for (; *text != 0; ++text) h = h * 131u + *text;
  return h & 0x7FFFFFFFu;
}

}  // namespace _mirvo_vi
