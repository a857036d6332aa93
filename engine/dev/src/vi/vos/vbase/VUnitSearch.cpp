// Two-Way substring search over 16-bit units.
//
// The pattern is split at a critical factorisation x = u v (found from the
// maximal suffixes of x under the unit order and its reverse). Each attempt
// first matches v left to right, shifting past a mismatch by its distance
// from the split, then u right to left. When u is a suffix of a period p of
// x a match shifts by p and remembers the already-matched prefix, otherwise
// by max(|u|, |v|) + 1. Every text unit is compared a bounded number of
// times: O(len + plen) comparisons, constant space.
#include "vi/vos/vbase/VUnitSearch.h"

#include "vi/vos/VCheck.h"

namespace _mirvo_vi {
namespace vbase_internal {
namespace {

// Start of the maximal suffix of pat[0, plen) (as the index before it, so -1
// for the whole pattern) under the unit order, or under its reverse when
// `reversed`; `period` receives the period of that suffix.
int MaximalSuffix(const unsigned short* pat, int plen, bool reversed, int* period) {
  int ms = -1;
  int j = 0;
  int k = 1;
  int p = 1;
  while (j + k < plen) {
    const unsigned short a = pat[j + k];
    const unsigned short b = pat[ms + k];
    if (reversed ? a > b : a < b) {
      j += k;
      k = 1;
      p = j - ms;
    } else if (a == b) {
      if (k != p) {
        ++k;
      } else {
        j += p;
        k = 1;
      }
    } else {
      ms = j;
      j = ms + 1;
      k = p = 1;
    }
  }
  *period = p;
  return ms;
}

// The text side of a search: how far the text may be read.
class BoundedText {
 public:
  BoundedText(const unsigned short* text, int len) : text_(text), len_(len) {}
  // True when text[0, end) exists.
  bool Has(long long end) const { return end <= len_; }
  const unsigned short* text_;

 private:
  long long len_;
};

class TerminatedText {
 public:
  explicit TerminatedText(const unsigned short* text) : text_(text) {}
  // True when text[0, end) holds no terminator; reads each unit once.
  bool Has(long long end) {
    while (known_ < end) {
      if (text_[known_] == 0) return false;
      ++known_;
    }
    return true;
  }
  const unsigned short* text_;

 private:
  long long known_ = 0;
};

template <class Text>
long long TwoWay(Text& text, const unsigned short* pat, int plen) {
  int p = 0;
  int q = 0;
  const int i1 = MaximalSuffix(pat, plen, false, &p);
  const int i2 = MaximalSuffix(pat, plen, true, &q);
  const int ell = i1 > i2 ? i1 : i2;  // u = pat[0, ell], v = pat[ell + 1, plen)
  int per = i1 > i2 ? p : q;
  const unsigned short* y = text.text_;

  bool periodic = per + ell + 1 <= plen;
  for (int i = 0; periodic && i <= ell; ++i) periodic = pat[i] == pat[i + per];
  if (periodic) {
    long long j = 0;
    int memory = -1;  // pat[0, memory] is known to match at j
    while (text.Has(j + plen)) {
      int i = (ell > memory ? ell : memory) + 1;
      while (i < plen && pat[i] == y[i + j]) ++i;
      if (i >= plen) {
        i = ell;
        while (i > memory && pat[i] == y[i + j]) --i;
        if (i <= memory) return j;
        j += per;
        memory = plen - per - 1;
      } else {
        j += i - ell;
        memory = -1;
      }
    }
    return -1;
  }
  per = (ell + 1 > plen - ell - 1 ? ell + 1 : plen - ell - 1) + 1;
  long long j = 0;
  while (text.Has(j + plen)) {
    int i = ell + 1;
    while (i < plen && pat[i] == y[i + j]) ++i;
    if (i >= plen) {
      i = ell;
      while (i >= 0 && pat[i] == y[i + j]) --i;
      if (i < 0) return j;
      j += per;
    } else {
      j += i - ell;
    }
  }
  return -1;
}

}  // namespace

int FindUnitsInLength(const unsigned short* text, int len, const unsigned short* pat, int plen) {
  VI_DCHECK(plen >= 1 && len >= 0);
  if (plen > len) return -1;
  BoundedText t(text, len);
  return static_cast<int>(TwoWay(t, pat, plen));
}

const unsigned short* FindUnitsInTerminated(const unsigned short* text, const unsigned short* pat,
                                            int plen) {
  VI_DCHECK(plen >= 1);
  TerminatedText t(text);
  const long long at = TwoWay(t, pat, plen);
  return at < 0 ? nullptr : text + at;
}

}  // namespace vbase_internal
}  // namespace _mirvo_vi
