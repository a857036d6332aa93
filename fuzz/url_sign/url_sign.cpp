// Fuzz target: CVUrlUtility::SortParameters and the signatures Sign,
// SignNew and SignOpra.
//
// Input: byte 0 picks how the parameter text is made (bit 0 set: 16-bit
// little-endian units; clear: one unit per byte, so '=', '&' and "rg_" are
// frequent) and whether a caller key is given (bit 1; the key is the text
// after the first 0x01 byte). Invariants:
//  - SortParameters equals a model of its algorithm: split at '=' / '&'
//    (the last value running to the end and its text kept), pairs whose key
//    starts "rg_" dropped, exchange-sorted by key in code-unit order, joined
//    as k=v&k=v;
//  - Sign returns 1 and 32 lowercase hexadecimal digits, equal to the MD5 of
//    the code page 0 form of the sorted text followed by the key, or 0 with
//    its output unchanged when that form is empty (nothing to digest);
//  - with no self salt, SignNew with an empty key equals Sign with one;
//    SignOpra does not depend on its third argument.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCommon.h"
#include "jni/VUrlUtility.h"
#include "vi/com/util/MD5.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

using namespace _mirvo_vi;
using Model = std::u16string;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CVCMMap::GlobalInit();
  return 0;
}

namespace {

CVString Make(const Model& m) {
  Model t(m);
  return CVString(reinterpret_cast<const unsigned short*>(t.c_str()));
}

Model Of(const CVString& s) {
  Model m;
  for (int i = 0; i < s.GetLength(); ++i) m.push_back(s.GetAt(i));
  return m;
}

Model SortModel(Model r) {
  std::vector<std::pair<Model, Model>> pairs;
  for (size_t eq; (eq = r.find(u'=')) != Model::npos;) {
    Model key = r.substr(0, eq);
    r = r.substr(eq + 1);
    Model value;
    const size_t amp = r.find(u'&');
    if (amp != Model::npos) {
      value = r.substr(0, amp);
      r = r.substr(amp + 1);
    } else {
      value = r;
    }
    if (key.compare(0, 3, u"rg_") == 0) continue;
    pairs.emplace_back(std::move(key), std::move(value));
  }
  const size_t n = pairs.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const Model& a = pairs[j].first;
      const Model& b = pairs[i].first;
      // CVString::Compare(CVString): an empty key sorts first.
      const bool less = a.empty() ? !b.empty() : (!b.empty() && a.compare(b) < 0);
      if (less) std::swap(pairs[i], pairs[j]);
    }
  }
  Model out;
  for (size_t i = 0; i < n; ++i) {
    if (i != 0) out += u'&';
    out += pairs[i].first + u'=' + pairs[i].second;
  }
  return out;
}

bool IsDigest(const CVString& s) {
  if (s.GetLength() != 32) return false;
  for (int i = 0; i < 32; ++i) {
    const unsigned short c = s.GetAt(i);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

CVString Digest(const CVString& text) {
  const int n = CVCMMap::WideCharToMultiByte(0, text, -1, nullptr, 0);
  std::vector<char> bytes(static_cast<size_t>(n) + 1, 0);
  CVCMMap::WideCharToMultiByte(0, text, -1, bytes.data(), n);
  unsigned char hex[33] = {0};
  MD5 md5;
  md5.MD5Check(hex, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(n));
  return CVString(reinterpret_cast<const char*>(hex));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without '&' the sorted text grows with the square of the input (each
  // value is the rest of the text); longer inputs only cost time.
  if (size < 1 || size > 1536) return 0;
  const bool wide = data[0] & 1;
  const bool withKey = data[0] & 2;
  ++data;
  --size;
  size_t split = size;
  if (withKey) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == 0x01) {
        split = i;
        break;
      }
    }
  }
  auto toModel = [wide](const uint8_t* p, size_t n) {
    Model m;
    if (wide) {
      for (unsigned short u : fuzzsupport::UnitsOf(p, n)) m.push_back(u);
    } else {
      m.assign(p, p + n);
    }
    const size_t z = m.find(u'\0');
    if (z != Model::npos) m.resize(z);
    return m;
  };
  const Model params = toModel(data, split);
  const Model key = split < size ? toModel(data + split + 1, size - split - 1) : Model();

  CVString in = Make(params);
  CVString out("stale");
  CVUrlUtility::SortParameters(in, out);
  const Model want = SortModel(params);
  FUZZ_CHECK(Of(out) == want, "SortParameters differs from the model (%d units, want %zu)",
             out.GetLength(), want.size());
  FUZZ_CHECK(Of(in) == params, "SortParameters changed its input");

  CVString sig("stale");
  CVString k = Make(key);
  const int rs = CVUrlUtility::Sign(in, sig, k);
  if (!key.empty()) {
    // Nothing to digest when the text has no code page 0 form: 0, out kept.
    const CVString signed_text = Make(want + key);
    const bool empty = CVCMMap::WideCharToMultiByte(0, signed_text, -1, nullptr, 0) == 0;
    FUZZ_CHECK(rs == (empty ? 0 : 1), "Sign returned %d", rs);
    if (empty) {
      FUZZ_CHECK(sig.Compare("stale") == 0, "a failed Sign changed its output");
      return 0;
    }
    FUZZ_CHECK(sig.Compare(Digest(signed_text)) == 0, "Sign is not MD5(sorted + key)");
  }
  FUZZ_CHECK(rs == 1 && IsDigest(sig), "Sign");
  CVString signNew;
  FUZZ_CHECK(CVUrlUtility::SignNew(in, signNew, k) == 1 && IsDigest(signNew), "SignNew");
  if (CVUrlUtility::g_strSalt.IsEmpty()) {
    FUZZ_CHECK(signNew.Compare(sig) == 0, "SignNew without salt differs from Sign");
  }
  CVString o1, o2;
  FUZZ_CHECK(CVUrlUtility::SignOpra(in, o1, k) == 1 && IsDigest(o1), "SignOpra");
  FUZZ_CHECK(CVUrlUtility::SignOpra(in, o2, CVString()) == 1 && o1.Compare(o2) == 0,
             "SignOpra depends on its third argument");

  CVString decoded;
  const int rb = CVUrlUtility::BSFD(in, decoded);
  FUZZ_CHECK(rb == 0 || rb == 1, "BSFD returned %d", rb);
  return 0;
}
