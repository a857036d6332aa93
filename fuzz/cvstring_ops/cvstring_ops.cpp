// Fuzz target: CVString driven by a fuzz-chosen sequence of operations,
// each checked against a std::u16string model of the text.
//
// Two strings (A, B) and their models. Every step reads an operation code
// and its arguments from the input; units come from a small alphabet (so
// searches and replacements hit) or raw. After every step the string must
// equal its model unit for unit, its header (length, capacity >= length)
// must hold, its terminator must be 0, and results (indices, counts,
// lengths, comparison signs, CVStringHash) must be those of the model.
// Operations that would put 0 units inside the length (a 0 appended, a
// buffer grown past the text) are not generated: there the length and the
// terminator-driven primitives deliberately disagree.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "FuzzCommon.h"
#include "vi/vos/VString.h"

using _mirvo_vi::CVString;
using _mirvo_vi::CVStringData;
using _mirvo_vi::CVStringHash;
using Model = std::u16string;

namespace {

// Applied between steps, not within one, so a string can be longer after a step: replacing each of
// 1024 units by an 8-unit text leaves 8192.
constexpr size_t kMaxUnits = 1024;

// 'A' and 'Z' are the ends of the range that the case changes map; 0x00E9 is a letter they must
// leave alone. 0xFFFF and 0xD800 have the top bit set, so a comparison of signed 16-bit units
// would put them before 'a'.
const char16_t kAlphabet[] = {u'a', u'b', u' ', u'A', u'Z', u'_', 0x4E2D, 0xFFFF, 0xD800, 0x00E9};

// Bytes 0 to 199 pick from the ten alphabet entries, 20 bytes for each (13 gives index 3, 'A').
// Bytes 200 to 255 read a raw unit from the input instead. Once the input is used up the byte is
// 0, which gives 'a'.
char16_t PickUnit(FuzzedDataProvider& in, bool allowZero) {
  const uint8_t b = in.ConsumeIntegral<uint8_t>();
  if (b < 200) return kAlphabet[b % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))];
  char16_t u = in.ConsumeIntegral<uint16_t>();
  // A 0 inside a text would end it early for the string while the model kept counting, so the two
  // would part.
  if (u == 0 && !allowZero) u = u'a';
  return u;
}

// A 0-terminated text of 0..8 non-zero units.
Model PickText(FuzzedDataProvider& in) {
  // With the input used up this yields 0, so late steps work with empty texts.
  const size_t n = in.ConsumeIntegralInRange<size_t>(0, 8);
  Model t;
  for (size_t i = 0; i < n; ++i) t.push_back(PickUnit(in, false));
  return t;
}

// Points into the model's own buffer, so it holds until that model changes or goes away. It is
// never null, even for an empty text, so an empty argument stays distinct from a null one.
const unsigned short* P(const Model& t) { return reinterpret_cast<const unsigned short*>(t.c_str()); }

// Reaches two past both ends of the text: for 3 units, -2 to 5. The model must still hold the text
// from before the operation.
int PickIndex(FuzzedDataProvider& in, const Model& m) {
  return in.ConsumeIntegralInRange<int>(-2, static_cast<int>(m.size()) + 2);
}

// Comparison results are checked by sign alone; their size is left open.
int Sign(int v) { return (v > 0) - (v < 0); }

int ModelCompare(const Model& a, const Model& b) {
  return Sign(a.compare(b));  // char16_t compares as unsigned 16-bit units
}

// An empty string may or may not have a buffer, and the model can't tell which. Comparing with a
// non-empty text gives different results in the two cases, so the string itself has to be asked.
bool HasStorage(CVString& s) { return s.GetBuffer(0) != nullptr; }

// The model is the authority, and `op` names the operation in the failure message. The length is
// checked first because the later reads are indexed by the model's size.
void Verify(CVString& s, const Model& m, const char* op) {
  FUZZ_CHECK(s.GetLength() == static_cast<int>(m.size()), "%s: length %d, model %zu", op,
             s.GetLength(), m.size());
  FUZZ_CHECK(s.IsEmpty() == m.empty(), "%s: IsEmpty", op);
  const unsigned short* text = s;
  if (text == nullptr) {
    FUZZ_CHECK(m.empty(), "%s: no storage for %zu units", op, m.size());
  } else {
    // The header lies directly in front of the first unit, so one CVStringData back from the text
    // pointer reaches it.
    const CVStringData* h = reinterpret_cast<const CVStringData*>(text) - 1;
    FUZZ_CHECK(h->nDataLength == static_cast<int>(m.size()) && h->nAllocLength >= h->nDataLength,
               "%s: header %d/%d for %zu", op, h->nDataLength, h->nAllocLength, m.size());
    FUZZ_CHECK(text[m.size()] == 0, "%s: not terminated", op);
    for (size_t i = 0; i < m.size(); ++i) {
      FUZZ_CHECK(text[i] == m[i], "%s: unit %zu is %04x, model %04x", op, i, text[i], m[i]);
    }
  }
  // Wraps modulo 2^32 and is then cut to 31 bits. For "ab": 97 * 131 + 98 = 12805.
  unsigned h = 0;
  for (char16_t u : m) h = h * 131u + u;
  const size_t want = m.empty() ? 0 : (h & 0x7fffffffu);
  FUZZ_CHECK(CVStringHash()(s) == want, "%s: hash", op);
}

// Trims one end per call. `set` is a collection of single units, not a prefix or suffix, and an
// empty set removes nothing.
void TrimModel(Model& m, bool left, const Model& set) {
  if (left) {
    size_t i = 0;
    while (i < m.size() && set.find(m[i]) != Model::npos) ++i;
    m.erase(0, i);
  } else {
    size_t j = m.size();
    while (j > 0 && set.find(m[j - 1]) != Model::npos) --j;
    // Drops everything from j on; if every unit is in the set, j reaches 0 and the text becomes
    // empty.
    m.erase(j);
  }
}

// Replaces matches from left to right without overlap and never searches the inserted text again.
// "aaa" with "aa" to "a" has one match at 0, keeps the last 'a' and gives "aa", count 1.
int ReplaceModel(Model& m, const Model& from, const Model& to) {
  // An empty `from` would match at every position without moving i forward, and the loop would not
  // end.
  if (m.empty() || from.empty()) return 0;
  int count = 0;
  Model out;
  size_t i = 0;
  while (true) {
    const size_t k = m.find(from, i);
    if (k == Model::npos) break;
    out.append(m, i, k - i);
    out += to;
    i = k + from.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(m, i, Model::npos);
  m = out;
  return count;
}

Model MidModel(const Model& m, int first, int count) {
  if (first < 0) first = 0;  // never passed: callers keep first >= 0
  // Both tests come before the casts and the subtraction below: a negative count would turn into a
  // huge size_t, and a `first` past the end would make the remaining length wrap.
  if (static_cast<size_t>(first) >= m.size() || count <= 0) return Model();
  return m.substr(static_cast<size_t>(first),
                  std::min<size_t>(static_cast<size_t>(count), m.size() - first));
}

// Runs one operation on s and its model m; o and om are the second pair, used as operand or
// target. Whatever changes a string must change its model in the same case, or a later check
// fails.
void Step(FuzzedDataProvider& in, CVString& s, Model& m, CVString& o, Model& om) {
  const uint8_t op = in.ConsumeIntegral<uint8_t>() % 30;
  // The length before the operation; it stays at that value while m changes, and the expected
  // results below rely on this.
  const int n = static_cast<int>(m.size());
  switch (op) {
    case 0: {  // Insert(index, ch); ch may be 0 (truncates)
      const int idx = PickIndex(in, m);
      const char16_t ch = PickUnit(in, true);
      const int r = s.Insert(idx, static_cast<unsigned short>(ch));
      int want;
      // An empty string ignores the index and reports 0, whatever is inserted.
      if (m.empty()) {
        m = ch ? Model(1, ch) : Model();
        want = 0;
      } else {
        // Indices outside the text move to the nearest end. In "abc", index 5 becomes 3, so the
        // unit is appended and the result is 5: the new length plus one.
        const size_t at = static_cast<size_t>(std::clamp(idx, 0, n));
        if (ch != 0) {
          m.insert(m.begin() + at, ch);
          want = n + 2;
        } else {
          // A 0 at index 1 of "abc" leaves "a" and returns 1, the place of the cut.
          m.erase(at);
          want = static_cast<int>(at);
        }
      }
      FUZZ_CHECK(r == want, "Insert(%d, %04x) returned %d, want %d", idx, ch, r, want);
      Verify(s, m, "Insert(ch)");
      break;
    }
    case 1: {  // Insert(index, text)
      const int idx = PickIndex(in, m);
      const Model t = PickText(in);
      const int r = s.Insert(idx, P(t));
      int want;
      // Tested before the empty argument: an empty text into an empty string gives 0, into a
      // non-empty one -1.
      if (m.empty()) {
        m = t;
        want = 0;
      } else if (t.empty()) {
        want = -1;
      } else {
        m.insert(static_cast<size_t>(std::clamp(idx, 0, n)), t);
        want = n + static_cast<int>(t.size()) + 1;
      }
      FUZZ_CHECK(r == want, "Insert(%d, text) returned %d, want %d", idx, r, want);
      Verify(s, m, "Insert(text)");
      break;
    }
    case 2: {  // Delete(index, count)
      int idx = PickIndex(in, m);
      int count = in.ConsumeIntegralInRange<int>(-2, n + 3);
      const int r = s.Delete(idx, count);
      int want;
      if (m.empty()) {
        want = 0;
      } else if (count <= 0 || idx >= n) {
        want = n;
      } else {
        // A negative index moves to 0 without shortening the count: in "abcd", index -2 with count
        // 3 removes "abc" and returns 1.
        if (idx < 0) {
          idx = 0;
          if (count > n) count = n;
        } else if (idx + count > n) {
          count = n - idx;
        }
        m.erase(static_cast<size_t>(idx), static_cast<size_t>(count));
        want = static_cast<int>(m.size());
      }
      FUZZ_CHECK(r == want, "Delete returned %d, want %d", r, want);
      Verify(s, m, "Delete");
      break;
    }
    case 3: {  // Replace(unit, unit), the new unit never 0
      const char16_t from = PickUnit(in, true);
      const char16_t to = PickUnit(in, false);
      const int r = s.Replace(static_cast<unsigned short>(from), static_cast<unsigned short>(to));
      int want = 0;
      // Replacing a unit by itself counts as 0 replacements, even where it occurs. A `from` of 0
      // finds nothing, since the model holds no 0 units.
      if (!m.empty() && from != to) {
        for (char16_t& u : m) {
          if (u == from) {
            u = to;
            ++want;
          }
        }
      }
      FUZZ_CHECK(r == want, "Replace(unit) returned %d, want %d", r, want);
      Verify(s, m, "Replace(unit)");
      break;
    }
    case 4:
    case 5: {  // Replace(text, text) / AllowNullReplace(text, text or null)
      const Model from = PickText(in);
      const Model to = PickText(in);
      // A null replacement is expected to delete the matches, just as an empty one does. It is
      // passed to AllowNullReplace alone.
      const bool nullTo = op == 5 && in.ConsumeBool();
      const int r = op == 4 ? s.Replace(P(from), P(to))
                            : s.AllowNullReplace(P(from), nullTo ? nullptr : P(to));
      const int want = ReplaceModel(m, from, nullTo ? Model() : to);
      FUZZ_CHECK(r == want, "Replace(text) returned %d, want %d", r, want);
      Verify(s, m, "Replace(text)");
      break;
    }
    case 6: s.TrimLeft(); TrimModel(m, true, u" "); Verify(s, m, "TrimLeft()"); break;
    case 7: s.TrimRight(); TrimModel(m, false, u" "); Verify(s, m, "TrimRight()"); break;
    case 8:
    case 9: {  // Trim(unsigned char)
      const unsigned char ch = in.ConsumeIntegral<unsigned char>() % 2 ? 'a' : ' ';
      if (op == 8) s.TrimLeft(ch); else s.TrimRight(ch);
      TrimModel(m, op == 8, Model(1, ch));
      Verify(s, m, "Trim(ch)");
      break;
    }
    case 10:
    case 11: {  // Trim(set)
      const Model set = PickText(in);
      if (op == 10) s.TrimLeft(P(set)); else s.TrimRight(P(set));
      TrimModel(m, op == 10, set);
      Verify(s, m, "Trim(set)");
      break;
    }
    case 12: {  // Mid / Left / Right into the other string
      const int kind = in.ConsumeIntegralInRange<int>(0, 3);
      const int first = in.ConsumeIntegralInRange<int>(0, n + 2);
      const int count = in.ConsumeIntegralInRange<int>(-2, n + 3);
      switch (kind) {
        case 0: o = s.Mid(first, count); om = MidModel(m, first, count); break;
        case 1:
          o = s.Mid(first);
          // `first` can be up to n + 2, and substr throws when the start lies past the end, so
          // that case is settled beforehand.
          om = static_cast<size_t>(first) >= m.size() ? Model() : m.substr(first);
          break;
        case 2: o = s.Left(count); om = MidModel(m, 0, count); break;
        default: {
          o = s.Right(count);
          // Right with a negative count is empty, and with one of n or more it is the whole text.
          // For "abcde" and 2, the part starts at 3 and gives "de".
          const int c = std::max(count, 0);
          om = MidModel(m, c < n ? n - c : 0, c);
          break;
        }
      }
      Verify(o, om, "Mid/Left/Right");
      // The source is checked too, since taking a part of it must leave it unchanged.
      Verify(s, m, "Mid source");
      break;
    }
    case 13: {  // Find(unit, start), ReverseFind, Find(text, start), FindOneOf
      const char16_t ch = PickUnit(in, false);
      const int start = PickIndex(in, m);
      int want = -1;
      // A negative start searches from 0, while a start at or past the end finds nothing.
      if (n > 0 && start < n) {
        const size_t k = m.find(ch, static_cast<size_t>(std::max(start, 0)));
        want = k == Model::npos ? -1 : static_cast<int>(k);
      }
      FUZZ_CHECK(s.Find(ch, start) == want, "Find(%04x, %d) = %d, want %d", ch, start,
                 s.Find(ch, start), want);
      const size_t rk = m.rfind(ch);
      const int rwant = rk == Model::npos ? -1 : static_cast<int>(rk);
      FUZZ_CHECK(s.ReverseFind(ch) == rwant, "ReverseFind = %d, want %d", s.ReverseFind(ch), rwant);
      const Model sub = PickText(in);
      want = -1;
      // wcsstr finds nothing in an empty text, not even an empty one.
      if (n > 0 && start < n) {
        // An empty `sub` is found right at the start position: from 2 in "abc" the result is 2.
        const size_t k = m.find(sub, static_cast<size_t>(std::max(start, 0)));
        want = k == Model::npos ? -1 : static_cast<int>(k);
      }
      FUZZ_CHECK(s.Find(P(sub), start) == want, "Find(text, %d) = %d, want %d", start,
                 s.Find(P(sub), start), want);
      const size_t ok = m.find_first_of(sub);
      const int owant = (n == 0 || ok == Model::npos) ? -1 : static_cast<int>(ok);
      FUZZ_CHECK(s.FindOneOf(P(sub)) == owant, "FindOneOf = %d, want %d", s.FindOneOf(P(sub)),
                 owant);
      Verify(s, m, "Find");
      break;
    }
    case 14: s += o; m += om; Verify(s, m, "+= CVString"); break;
    case 15: {
      const char16_t ch = PickUnit(in, false);
      s += static_cast<unsigned short>(ch);
      m += ch;
      Verify(s, m, "+= unit");
      break;
    }
    case 16: {
      const Model t = PickText(in);
      s += P(t);
      m += t;
      Verify(s, m, "+= text");
      break;
    }
    case 17: {  // 8-bit ASCII text: code page 0 maps it unit for unit
      std::string a = in.ConsumeRandomLengthString(8);
      // Clears the top bit and turns 0 into 'x', so each byte is 1 to 127 and c_str() covers the
      // whole of `a`. 0xC1 becomes 'A', 0x80 becomes 'x'.
      for (char& c : a) c = static_cast<char>((c & 0x7f) == 0 ? 'x' : (c & 0x7f));
      if (in.ConsumeBool()) {
        s += a.c_str();
        m += Model(a.begin(), a.end());
      } else {
        s = a.c_str();
        m = Model(a.begin(), a.end());
      }
      Verify(s, m, "8-bit text");
      break;
    }
    case 18: {  // SetAt; a 0 unit cuts the length
      const int i = PickIndex(in, m);
      const char16_t ch = PickUnit(in, true);
      s.SetAt(i, ch);
      // Index n, the terminator's place, counts as outside: SetAt must ignore it like the other
      // indices out of range.
      if (i >= 0 && i < n) {
        if (ch == 0) m.erase(static_cast<size_t>(i)); else m[static_cast<size_t>(i)] = ch;
      }
      Verify(s, m, "SetAt");
      break;
    }
    case 19:
      s.MakeUpper();
      // Only a to z change; other letters, such as 0x00E9, must stay as they are.
      for (char16_t& u : m) if (u >= u'a' && u <= u'z') u = u - u'a' + u'A';
      Verify(s, m, "MakeUpper");
      break;
    case 20:
      s.MakeLower();
      for (char16_t& u : m) if (u >= u'A' && u <= u'Z') u = u - u'A' + u'a';
      Verify(s, m, "MakeLower");
      break;
    case 21: s.MakeReverse(); std::reverse(m.begin(), m.end()); Verify(s, m, "MakeReverse"); break;
    case 22: {  // Compare and CompareNoCase against the other string and a text
      int want;
      if (m.empty() && om.empty()) want = 0;
      else if (m.empty()) want = -1;
      else if (om.empty()) want = 1;
      else want = ModelCompare(m, om);
      FUZZ_CHECK(Sign(s.Compare(o)) == want, "Compare(CVString) %d, want %d", s.Compare(o), want);
      const Model t = PickText(in);
      // Against a text, a string without a buffer is expected to compare as greater, though it is
      // empty. An empty string that has a buffer goes through the model and compares as less.
      if (t.empty()) want = m.empty() ? 0 : 1;
      else if (!HasStorage(s)) want = 1;
      else want = ModelCompare(m, t);
      FUZZ_CHECK(Sign(s.Compare(P(t))) == want, "Compare(text) %d, want %d", s.Compare(P(t)), want);
      Model lm = m, lt = t;
      for (char16_t& u : lm) if (u >= u'A' && u <= u'Z') u = u - u'A' + u'a';
      for (char16_t& u : lt) if (u >= u'A' && u <= u'Z') u = u - u'A' + u'a';
      if (!t.empty() && HasStorage(s)) {
        // Only equal or not equal is checked here; the order of texts that differ is left open.
        FUZZ_CHECK((s.CompareNoCase(P(t)) == 0) == (lm == lt), "CompareNoCase(text)");
      }
      Model lom = om;
      for (char16_t& u : lom) if (u >= u'A' && u <= u'Z') u = u - u'A' + u'a';
      const int nc = s.CompareNoCase(o);
      if (m.empty() || om.empty()) {
        FUZZ_CHECK(Sign(nc) == (m.empty() ? (om.empty() ? 0 : -1) : 1), "CompareNoCase(CVString) %d",
                   nc);
      } else {
        FUZZ_CHECK((nc == 0) == (lm == lom), "CompareNoCase(CVString) %d", nc);
      }
      // The 8-bit forms with ASCII text (code page 0 maps it unit for unit).
      std::string a = in.ConsumeRandomLengthString(6);
      for (char& c : a) c = static_cast<char>((c & 0x7f) == 0 ? 'a' : (c & 0x7f));
      const Model am(a.begin(), a.end());
      if (am.empty()) want = m.empty() ? 0 : 1;
      else if (!HasStorage(s)) want = 1;
      else want = ModelCompare(m, am);
      FUZZ_CHECK(Sign(s.Compare(a.c_str())) == want, "Compare(8-bit) %d, want %d",
                 s.Compare(a.c_str()), want);
      const int start = PickIndex(in, m);
      int fwant = -1;  // an empty 8-bit text converts to no text at all
      // Unlike the 16-bit form, where an empty text is found at the start position, an empty 8-bit
      // text must give -1.
      if (!am.empty() && !m.empty() && start < static_cast<int>(m.size())) {
        const size_t k = m.find(am, static_cast<size_t>(std::max(start, 0)));
        fwant = k == Model::npos ? -1 : static_cast<int>(k);
      }
      FUZZ_CHECK(s.Find(a.c_str(), start) == fwant, "Find(8-bit, %d) = %d, want %d", start,
                 s.Find(a.c_str(), start), fwant);
      Verify(s, m, "Compare");
      break;
    }
    case 23: s = o; m = om; Verify(s, m, "= CVString"); break;
    case 24: {
      const Model t = PickText(in);
      s = P(t);
      m = t;
      Verify(s, m, "= text");
      break;
    }
    case 25: {  // copy and move construction
      CVString c(s);
      Verify(c, m, "copy");
      CVString moved(std::move(c));
      Verify(moved, m, "move");
      // The moved-from string must still be usable and read as empty, not merely be fit for
      // destruction.
      Verify(c, Model(), "moved-from");
      o = std::move(moved);
      om = m;
      Verify(o, om, "move assignment");
      break;
    }
    case 26: {  // GetBufferSetLength within the text
      // Never asks for more than n units, so the buffer is kept or shortened: 2 on "abcd" leaves
      // "ab". A length of 0 or less must clear the string and return null.
      const int k = in.ConsumeIntegralInRange<int>(-1, n);
      unsigned short* p = s.GetBufferSetLength(k);
      if (k <= 0) {
        FUZZ_CHECK(p == nullptr, "GetBufferSetLength(%d) gave a buffer", k);
        m.clear();
      } else {
        FUZZ_CHECK(p != nullptr, "GetBufferSetLength(%d) failed", k);
        m.resize(static_cast<size_t>(k));
      }
      // Called after a null result as well, where it must leave the string empty.
      s.ReleaseBuffer();
      Verify(s, m, "GetBufferSetLength");
      break;
    }
    case 27: {  // GetAt and operator[]
      const int i = PickIndex(in, m);
      const unsigned short want = (i >= 0 && i < n) ? m[static_cast<size_t>(i)] : 0;
      FUZZ_CHECK(s.GetAt(i) == want, "GetAt(%d)", i);
      // operator[] is tried up to index n, where it must read 0, while GetAt is also tried outside
      // the text and must give 0 there.
      if (i >= 0 && i <= n) {
        FUZZ_CHECK(s[i] == (i < n ? want : 0), "operator[](%d)", i);
      }
      break;
    }
    case 28: s.Empty(); m.clear(); Verify(s, m, "Empty"); break;
    // Code 29. Strings and models are swapped together, so each string keeps its own model.
    default: std::swap(s, o); std::swap(m, om); Verify(s, m, "swap"); break;
  }
}

}  // namespace

// Keeps two string and model pairs alive over up to 64 steps, so that each operation meets strings
// left behind by earlier ones. The run ends sooner when the input is used up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  CVString a, b;
  Model ma, mb;
  for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) {
    // Appending a string to itself doubles it: keep both short, so that a
    // step (at most eight times longer through Replace) stays cheap.
    if (ma.size() > kMaxUnits) {
      // Assigns a string a part of itself; the model is cut the same way, so the next Verify
      // covers this too.
      a = a.Left(static_cast<int>(kMaxUnits));
      ma.resize(kMaxUnits);
    }
    if (mb.size() > kMaxUnits) {
      b = b.Left(static_cast<int>(kMaxUnits));
      mb.resize(kMaxUnits);
    }
    // Either pair can be the one operated on, so operations that write to the other string run in
    // both directions.
    if (in.ConsumeBool()) {
      Step(in, a, ma, b, mb);
    } else {
      Step(in, b, mb, a, ma);
    }
  }
  // Most steps check just the string they worked on; this catches damage to the one that was
  // merely the other operand.
  Verify(a, ma, "end");
  Verify(b, mb, "end");
  return 0;
}
