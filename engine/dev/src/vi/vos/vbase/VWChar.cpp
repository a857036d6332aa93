// 16-bit text primitives and the 8-bit helpers. Reentrant; no state.
#include "vi/vos/VWChar.h"

#include <cstdint>
#include <cstring>

#include "vi/vos/VCheck.h"
#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VUnitSearch.h"

namespace {

bool IsUpper(unsigned u) { return u >= 'A' && u <= 'Z'; }
bool IsLower(unsigned u) { return u >= 'a' && u <= 'z'; }
bool IsLetter(unsigned u) { return IsUpper(u) || IsLower(u); }
// Folds A to Z only; accented and other non-ASCII letters pass through unchanged.
unsigned FoldLower(unsigned u) { return IsUpper(u) ? u + ('a' - 'A') : u; }

// Decimal parse shared by _wtoi/_wtol/_vcstol: optional '-', digits, 32-bit
// wrap-around. Returns the value and the index of the first unit not consumed.
int32_t ParseDecimal(const unsigned short* s, int* consumed) {
  // Neither leading spaces nor '+' are skipped: such text gives 0 with nothing consumed, while a
  // lone "-" gives 0 with one unit consumed.
  int i = 0;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    i = 1;
  }
  // Unsigned arithmetic makes overflow wrap in a defined way: "4294967297" gives 1.
  uint32_t v = 0;
  while (s[i] >= '0' && s[i] <= '9') {
    v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    ++i;
  }
  // Negation modulo 2^32: for "-5" this is 0xFFFFFFFB, which the cast below turns into -5.
  if (negative) v = 0u - v;
  *consumed = i;
  return static_cast<int32_t>(v);
}

}  // namespace

int wcslen(const unsigned short* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

unsigned short* wcscpy(unsigned short* d, const unsigned short* s) {
  int i = 0;
  while ((d[i] = s[i]) != 0) ++i;
  return d;
}

unsigned short* wcscat(unsigned short* d, const unsigned short* s) {
  wcscpy(d + wcslen(d), s);
  return d;
}

int wcscmp(const unsigned short* a, const unsigned short* b) {
  for (int i = 0;; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
}

int V_wcsncmp(const unsigned short* a, const unsigned short* b, int n) {
  if (n <= 0) return 0;
  // The scan halts at index n - 1 at the latest, so the subtraction below never looks past the
  // first n units. With n = 3, "abc" against "abd" stops at 2 and gives -1.
  int i = 0;
  while (i < n - 1 && a[i] != 0 && a[i] == b[i]) ++i;
  return static_cast<int>(a[i]) - static_cast<int>(b[i]);
}

int _wcsicmp(const unsigned short* a, const unsigned short* b) {
  for (int i = 0;; ++i) {
    const unsigned x = a[i];
    const unsigned y = b[i];
    // Covers both ends at once: 0 when both texts finish together, otherwise the shorter text
    // sorts first.
    if (x == 0 || y == 0) return static_cast<int>(x) - static_cast<int>(y);
    // Case is folded only when both units are letters; a letter against anything else compares
    // unfolded. 'Z' against '_' gives 90 - 95 = -5, where V_stricmp folds first and gives 122 - 95
    // = 27.
    if (IsLetter(x) && IsLetter(y)) {
      const unsigned fx = FoldLower(x), fy = FoldLower(y);
      if (fx != fy) return static_cast<int>(fx) - static_cast<int>(fy);
    } else if (x != y) {
      return static_cast<int>(x) - static_cast<int>(y);
    }
  }
}

int V_wcsncpy(unsigned short* d, const unsigned short* s, int n) {
  VI_DCHECK(d != nullptr);
  int i = 0;
  while (i <= n && s[i] != 0) {
    d[i] = s[i];
    ++i;
  }
  if (i < n) d[i] = 0;
  return i > n ? n : i;
}

unsigned short* _wcsupr(unsigned short* s) {
  for (unsigned short* p = s; *p != 0; ++p) {
    if (IsLower(*p)) *p = static_cast<unsigned short>(*p - ('a' - 'A'));
  }
  return s;
}

unsigned short* _wcslwr(unsigned short* s) {
  for (unsigned short* p = s; *p != 0; ++p) {
    if (IsUpper(*p)) *p = static_cast<unsigned short>(*p + ('a' - 'A'));
  }
  return s;
}

unsigned short* _wcsrev(unsigned short* s) {
  // For an empty text j starts at -1, so the loop does not run.
  int i = 0, j = wcslen(s) - 1;
  while (i < j) {
    const unsigned short t = s[i];
    s[i++] = s[j];
    s[j--] = t;
  }
  return s;
}

unsigned short* wcschr(const unsigned short* s, unsigned short ch) {
  for (;; ++s) {
    // Tested before the terminator check, so searching for 0 returns the terminator's address
    // instead of null.
    if (*s == ch) return const_cast<unsigned short*>(s);
    if (*s == 0) return nullptr;
  }
}

unsigned short* wcsrchr(const unsigned short* s, unsigned short ch) {
  const unsigned short* found = nullptr;
  for (;; ++s) {
    // Also runs on the terminator, so a search for 0 finds the end of the text.
    if (*s == ch) found = s;
    if (*s == 0) return const_cast<unsigned short*>(found);
  }
}

// Linear in both texts whatever they hold (a plain scan would cost
// |s| * |t| on texts such as "aaa...ab" in "aaa...a").
unsigned short* wcsstr(const unsigned short* s, const unsigned short* t) {
  // This test comes first, so an empty s gives null even when t is empty too. The next one also
  // guarantees the search a pattern of at least one unit, which it requires.
  if (s[0] == 0) return nullptr;
  if (t[0] == 0) return const_cast<unsigned short*>(s);
  return const_cast<unsigned short*>(
      _mirvo_vi::vbase_internal::FindUnitsInTerminated(s, t, wcslen(t)));
}

unsigned short* wcspbrk(const unsigned short* s, const unsigned short* set) {
  if (s[0] == 0 || set[0] == 0) return nullptr;
  for (; *s != 0; ++s) {
    for (const unsigned short* c = set; *c != 0; ++c) {
      if (*c == *s) return const_cast<unsigned short*>(s);
    }
  }
  return nullptr;
}

// Only the plain space counts; tabs and line breaks give 0.
int iswspace(unsigned short ch) { return ch == 0x20 ? 1 : 0; }

int _wtoi(const unsigned short* s) {
  int consumed;
  return ParseDecimal(s, &consumed);
}

long _wtol(const unsigned short* s, int* end) {
  int consumed;
  const int32_t v = ParseDecimal(s, &consumed);
  // Here end receives an index, whereas _vcstol hands back a pointer.
  if (end != nullptr) *end = consumed;
  return v;
}

long _vcstol(const unsigned short* s, unsigned short** end, int base) {
  int consumed = 0;
  int32_t v = 0;
  if (base == 10) {
    v = ParseDecimal(s, &consumed);
  } else if (base == 16) {
    // No sign or "0x" prefix is recognised: "0x1F" stops at the 'x' with value 0 and one unit
    // consumed. Past eight digits the high ones drop out, and "FFFFFFFF" comes back as -1.
    uint32_t u = 0;
    for (;; ++consumed) {
      const unsigned c = s[consumed];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        break;
      }
      u = u * 16u + digit;
    }
    v = static_cast<int32_t>(u);
  } else {
    // Any other base returns before end is written, so the caller's pointer keeps its old value.
    return 0;
  }
  if (end != nullptr) *end = const_cast<unsigned short*>(s + consumed);
  return v;
}

char* V_strupr(char* s) {
  for (char* p = s; *p != 0; ++p) {
    if (IsLower(static_cast<unsigned char>(*p))) *p = static_cast<char>(*p - ('a' - 'A'));
  }
  return s;
}

char* V_strlwr(char* s) {
  for (char* p = s; *p != 0; ++p) {
    if (IsUpper(static_cast<unsigned char>(*p))) *p = static_cast<char>(*p + ('a' - 'A'));
  }
  return s;
}

int V_stricmp(const char* a, const char* b) {
  for (int i = 0;; ++i) {
    // Bytes are compared as signed, so those from 0x80 up sort before ASCII: 0xE4 counts as -28
    // and against 'a' gives -125. _strnicmp compares unsigned and gives 131 for the same pair.
    const signed char x = static_cast<signed char>(FoldLower(static_cast<unsigned char>(a[i])));
    const signed char y = static_cast<signed char>(FoldLower(static_cast<unsigned char>(b[i])));
    if (x != y) return x == 0 ? -static_cast<int>(y) : static_cast<int>(x) - static_cast<int>(y);
    if (x == 0) return 0;
  }
}

int _strnicmp(const unsigned char* a, const unsigned char* b, int n) {
  // A count of zero or less compares nothing and reports equality.
  for (int i = 0; i < n; ++i) {
    const unsigned x = FoldLower(a[i]);
    const unsigned y = FoldLower(b[i]);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (x == 0) return 0;
  }
  return 0;
}

intptr_t V_strrev(char* s) {
  const std::size_t len = std::strlen(s);
  char* scratch = static_cast<char*>(
      _mirvo_vi::CVMem::Allocate(static_cast<unsigned int>(len + 1), "engine/dev/src/vi/vos/vbase/VWChar",
                                 __LINE__));
  // The text is still untouched here, so a failed allocation leaves it as it was and 0 tells the
  // caller.
  if (scratch == nullptr) return 0;
  std::size_t back = len;
  for (std::size_t i = 0; i < len;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A byte from 0x80 up is taken together with its follower as one character, and the pair keeps
    // its inner order. The bytes 'a', 0xB0, 0xA1, 'b' become 'b', 0xB0, 0xA1, 'a'. Such a byte at
    // the very end has no follower and moves alone.
    if (c >= 0x80 && i + 1 < len) {
      back -= 2;
      scratch[back] = s[i];
      scratch[back + 1] = s[i + 1];
      i += 2;
    } else {
      scratch[--back] = s[i];
      ++i;
    }
  }
  scratch[len] = 0;
  std::memcpy(s, scratch, len + 1);
  _mirvo_vi::CVMem::Deallocate(scratch);
  return reinterpret_cast<intptr_t>(s);
}
