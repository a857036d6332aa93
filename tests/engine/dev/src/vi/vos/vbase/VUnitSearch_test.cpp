// Substring search over 16-bit units: the linear search behind wcsstr,
// CVString::Find and CVString::Replace finds exactly what the plain
// left-to-right scan finds, and its cost stays linear on the inputs that make
// the plain scan quadratic.
#include "vi/vos/vbase/VUnitSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CostRatio.h"
#include "vi/vos/VString.h"
#include "vi/vos/VWChar.h"

namespace _mirvo_vi {
namespace {

using Units = std::vector<unsigned short>;

// The plain scan: first i with text[i, i + plen) == pat, or -1.
int PlainFind(const Units& text, size_t from, const Units& pat) {
  for (size_t i = from; i + pat.size() <= text.size(); ++i) {
    if (std::equal(pat.begin(), pat.end(), text.begin() + static_cast<long>(i))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Zero-terminated copy.
Units Z(const Units& u) {
  Units z(u);
  z.push_back(0);
  return z;
}

// Random text over the first `letters` units of the alphabet, built from
// repeated random blocks so that periodic patterns and near-matches occur.
Units RandomText(std::mt19937& rng, size_t len, int letters, unsigned short first) {
  std::uniform_int_distribution<int> unit(0, letters - 1);
  std::uniform_int_distribution<size_t> block(1, 4);
  Units seed(block(rng));
  for (auto& u : seed) u = static_cast<unsigned short>(first + unit(rng));
  Units out;
  while (out.size() < len) {
    if (unit(rng) == 0) {
      out.push_back(static_cast<unsigned short>(first + unit(rng)));
    } else {
      out.insert(out.end(), seed.begin(), seed.end());
    }
  }
  out.resize(len);
  return out;
}

// Invariant: every search reports the plain scan's first occurrence, for
// patterns cut from the text, random patterns, and small alphabets where
// periodic patterns are common.
TEST(VUnitSearchTest, FindsWhatThePlainScanFinds) {
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 20000; ++trial) {
    const int letters = 1 + trial % 3;
    const Units text = RandomText(rng, rng() % 40, letters, 'a');
    Units pat;
    if (!text.empty() && trial % 2 == 0) {
      const size_t from = rng() % text.size();
      const size_t len = 1 + rng() % std::min<size_t>(12, text.size() - from);
      pat.assign(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(from + len));
      if (trial % 4 == 0) pat.back() = static_cast<unsigned short>('a' + rng() % 3);
    } else {
      pat = RandomText(rng, 1 + rng() % 8, letters, 'a');
    }
    SCOPED_TRACE(trial);
    const int expected = PlainFind(text, 0, pat);
    EXPECT_EQ(vbase_internal::FindUnitsInLength(text.data(), static_cast<int>(text.size()), pat.data(),
                                                static_cast<int>(pat.size())),
              expected);
    const Units zt = Z(text), zp = Z(pat);
    const unsigned short* hit =
        vbase_internal::FindUnitsInTerminated(zt.data(), zp.data(), static_cast<int>(pat.size()));
    EXPECT_EQ(hit == nullptr ? -1 : static_cast<int>(hit - zt.data()), expected);
    const unsigned short* w = wcsstr(zt.data(), zp.data());
    EXPECT_EQ(w == nullptr ? -1 : static_cast<int>(w - zt.data()), expected);
    if (!text.empty()) {
      const int start = static_cast<int>(rng() % (text.size() + 1));
      EXPECT_EQ(CVString(zt.data()).Find(zp.data(), start), PlainFind(text, start, pat));
    }
  }
}

// The length-bounded search compares 0 units like any other; the
// terminated one never reads or matches past the terminator.
TEST(VUnitSearchTest, ZeroUnitsAndTerminators) {
  const Units text = {'a', 0, 'b', 'a', 0, 'b'};
  const Units pat = {0, 'b'};
  EXPECT_EQ(vbase_internal::FindUnitsInLength(text.data(), 6, pat.data(), 2), 1);
  EXPECT_EQ(vbase_internal::FindUnitsInLength(text.data() + 2, 4, pat.data(), 2), 2);
  EXPECT_EQ(vbase_internal::FindUnitsInLength(text.data(), 1, pat.data(), 2), -1);
  const unsigned short s[] = {'a', 'b', 'a', 0, 'b', 'a', 'b', 0};
  const unsigned short ab[] = {'a', 'b'};
  const unsigned short aba[] = {'a', 'b', 'a'};
  const unsigned short bab[] = {'b', 'a', 'b'};
  EXPECT_EQ(vbase_internal::FindUnitsInTerminated(s, ab, 2), s);
  EXPECT_EQ(vbase_internal::FindUnitsInTerminated(s, aba, 3), s);
  EXPECT_EQ(vbase_internal::FindUnitsInTerminated(s + 1, aba, 3), nullptr);
  EXPECT_EQ(vbase_internal::FindUnitsInTerminated(s, bab, 3), nullptr);
}

// Replace must substitute exactly the plain scan's non-overlapping
// occurrences, left to right.
TEST(VUnitSearchTest, ReplaceMatchesThePlainScan) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 3000; ++trial) {
    const int letters = 1 + trial % 2;
    const Units text = RandomText(rng, 1 + rng() % 30, letters, 'a');
    const Units from = RandomText(rng, 1 + rng() % 4, letters, 'a');
    const Units to = RandomText(rng, rng() % 3, 2, 'x');
    Units expected;
    int count = 0;
    size_t in = 0;
    for (int hit = PlainFind(text, 0, from); hit >= 0; hit = PlainFind(text, in, from)) {
      expected.insert(expected.end(), text.begin() + static_cast<long>(in), text.begin() + hit);
      expected.insert(expected.end(), to.begin(), to.end());
      in = static_cast<size_t>(hit) + from.size();
      ++count;
    }
    expected.insert(expected.end(), text.begin() + static_cast<long>(in), text.end());
    SCOPED_TRACE(trial);
    CVString s(Z(text).data());
    EXPECT_EQ(s.AllowNullReplace(Z(from).data(), Z(to).data()), count);
    const Units got(static_cast<const unsigned short*>(s),
                    static_cast<const unsigned short*>(s) + s.GetLength());
    EXPECT_EQ(got, count > 0 ? expected : text);
  }
}

// "aaa...a" searched for "aa...ab": the plain scan compares |needle| units
// at almost every position. Timed against the same search on inputs 16 times
// smaller, run 16 times; a quadratic cost would give a ratio near 16.
TEST(VUnitSearchTest, WorstCaseCostIsLinear) {
  auto text = [](size_t n) { return Z(Units(n, 'a')); };
  auto needle = [](size_t m) {
    Units u(m, 'a');
    u.back() = 'b';
    return Z(u);
  };
  const size_t n = 64000, k = 16;
  const Units bigText = text(n), bigNeedle = needle(n / 2);
  const Units smallText = text(n / k), smallNeedle = needle(n / k / 2);
  const CVString bigString(bigText.data()), smallString(smallText.data());
  const struct {
    const char* path;
    std::function<int(const Units&, const CVString&, const Units&)> run;
  } cases[] = {
      {"wcsstr",
       [](const Units& t, const CVString&, const Units& p) {
         return wcsstr(t.data(), p.data()) == nullptr ? -1 : 0;
       }},
      {"CVString::Find", [](const Units&, const CVString& s, const Units& p) { return s.Find(p.data()); }},
      {"CVString::Replace",
       [](const Units&, const CVString& s, const Units& p) {
         CVString copy(s);
         const unsigned short by[] = {'x', 0};
         return copy.Replace(p.data(), by) - 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.run(bigText, bigString, bigNeedle), -1);
    const double ratio = testsupport::CostRatio(
        [&] { c.run(bigText, bigString, bigNeedle); },
        [&] { c.run(smallText, smallString, smallNeedle); }, static_cast<int>(k));
    EXPECT_LT(ratio, 4.0);
  }
}

}  // namespace
}  // namespace _mirvo_vi
