// CVUrlUtility: parameter canonicalisation, MD5 request signatures and the
// self salt. See the header for the threading contract.
#include "jni/VUrlUtility.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tessel_secrets.h"
#include "vi/com/util/MD5.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/spatial/GeoCodec.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VCheck.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VTempl.h"
#include "vi/vos/VWChar.h"
#include "vi/vos/vsi/android/VFile.h"

namespace _mirvo_vi {

// URL-signer statics, constructed at load (salt and path empty, fragments
// set from the build settings).
CVString CVUrlUtility::g_strSalt;
CVString CVUrlUtility::g_strPathd;
char* CVUrlUtility::g_pIconBuf = nullptr;
int CVUrlUtility::g_nIconLen = 0;
int CVUrlUtility::g_nOffset = 0;
int CVUrlUtility::g_nLen = 0;
CVString CVUrlUtility::m_strTianKuiXing(TESSEL_SECRET_KUI);
CVString CVUrlUtility::m_strTianGangXing(TESSEL_SECRET_GANG);
CVString CVUrlUtility::m_strTianJiXing(TESSEL_SECRET_JI);

namespace {

constexpr char kSourceFile[] = "engine/dev/src/vi/com/util/VUrlUtility";
constexpr char kIconFile[] = "icon.jpg";
constexpr char kSaltPositionFile[] = "icond.dat";

// Code page 0 bytes of `s` in a zeroed heap buffer (one spare zero byte);
// `bytes` receives the byte count. Null when the buffer cannot be had.
char* ToCodePage0(const CVString& s, int& bytes) {
  const unsigned short* units = s;
  bytes = CVCMMap::WideCharToMultiByte(0, units, s.GetLength(), nullptr, 0);
  if (bytes < 0) bytes = 0;
  char* buf = static_cast<char*>(CVMem::Allocate(static_cast<unsigned>(bytes) + 1, kSourceFile, __LINE__));
  if (buf == nullptr) return nullptr;
  std::memset(buf, 0, static_cast<size_t>(bytes) + 1);
  if (bytes > 0) bytes = CVCMMap::WideCharToMultiByte(0, units, s.GetLength(), buf, bytes);
  return buf;
}

// The digest every signer ends with, taken over the sorted parameters with
// the key appended: MD5 of the code page 0 bytes of `text`; 1 and the 32
// lowercase hex characters in `out`, else 0 (out unchanged).
int DigestInto(const CVString& text, CVString& out) {
  int bytes = 0;
  char* buf = ToCodePage0(text, bytes);
  if (buf == nullptr) return 0;
  int result = 0;
  char* hex = NewCounted<char>(33);
  if (hex != nullptr) {
    MD5 md5;
    md5.MD5Check(reinterpret_cast<unsigned char*>(hex), reinterpret_cast<unsigned char*>(buf),
                 static_cast<unsigned int>(bytes));
    if (std::strlen(hex) == 32) {
      out = hex;
      result = 1;
    }
    DeleteCounted(hex);
  }
  CVMem::Deallocate(buf);
  return result;
}

// True when a U+0000 unit lies within the length of `s`. The code page
// conversion ends at such a unit, so whatever follows it, the sign key
// included, would never reach the digest: anyone could compute the
// signature. Such text cannot be signed.
bool HoldsZeroUnit(const CVString& s) {
  const unsigned short* units = s;
  for (int i = 0; i < s.GetLength(); ++i) {
    if (units[i] == 0) return true;
  }
  return false;
}

// The digest of the canonical form of `params` followed by `tail` (the sign
// key, or "&" and the operations key); 0 with `out` unchanged when either
// holds a U+0000 unit.
int SignWithTail(CVString& params, CVString& out, const CVString& tail) {
  if (HoldsZeroUnit(params) || HoldsZeroUnit(tail)) return 0;
  CVString s;
  CVUrlUtility::SortParameters(params, s);
  s += tail;
  if (HoldsZeroUnit(s)) return 0;
  return DigestInto(s, out);
}

int SignWithKey(CVString& params, CVString& out, const CVString& key) {
  return SignWithTail(params, out, key);
}

// Appends `text` to a directory text that already ends with its separator.
CVString InDirectory(const CVString& dir, const char* name) {
  CVString path(dir);
  path += name;
  return path;
}

void WriteLittleEndian32(CVFile& file, int value) {
  const unsigned int v = static_cast<unsigned int>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 24)};
  file.Write(bytes, 4);
}

int ReadLittleEndian32(const unsigned char* p) {
  return static_cast<int>(static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8) |
                          (static_cast<unsigned int>(p[2]) << 16) |
                          (static_cast<unsigned int>(p[3]) << 24));
}

// CVString::Compare(b) < 0 for a, without the copy that Compare's by-value
// argument makes: an empty text sorts first, others in code-unit order.
bool KeyLess(const CVString& a, const CVString& b) {
  const int la = a.GetLength();
  const int lb = b.GetLength();
  if (la == 0 || lb == 0) return la == 0 && lb != 0;
  const unsigned short* ua = a;
  const unsigned short* ub = b;
  return wcscmp(ua, ub) < 0;
}

// Fills order[0, n) with the pair positions in the order the canonical
// exchange sort leaves them: for i = 0 .. n-2 and j = i+1 .. n-1, pair j is
// exchanged with pair i when its key is smaller. Its order of equal keys is
// not that of a stable sort, and servers check signatures over it, so it is
// reproduced exactly:
// - the keys are sorted once (O(n log n) comparisons) and replaced by their
//   ranks; when all keys differ the sorted order is the only ascending one
//   and is the result;
// - otherwise the exchange sort runs on the ranks (integer comparisons, no
//   text touched). Pass i can only ever exchange until position i holds the
//   smallest rank left, which is known from the sorted ranks, so each pass
//   stops there (a pass whose position already holds it does nothing).
// False when the work arrays cannot be allocated.
bool ExchangeSortOrder(const CVArray<CVString, CVString&>& keys, int* order) {
  const int n = keys.GetSize();
  const unsigned bytes = sizeof(int) * static_cast<unsigned>(n);
  int* sorted = static_cast<int*>(CVMem::Allocate(bytes, kSourceFile, __LINE__));
  int* rank = static_cast<int*>(CVMem::Allocate(bytes, kSourceFile, __LINE__));
  if (sorted == nullptr || rank == nullptr) {
    CVMem::Deallocate(sorted);
    CVMem::Deallocate(rank);
    return false;
  }
  for (int i = 0; i < n; ++i) sorted[i] = i;
  std::sort(sorted, sorted + n, [&keys](int a, int b) { return KeyLess(keys[a], keys[b]); });
  bool distinct = true;
  int r = 0;
  for (int t = 0; t < n; ++t) {
    if (t > 0 && KeyLess(keys[sorted[t - 1]], keys[sorted[t]])) ++r;
    if (t > 0 && r == rank[sorted[t - 1]]) distinct = false;
    rank[sorted[t]] = r;
  }
  if (distinct) {
    std::memcpy(order, sorted, bytes);
  } else {
    // rank[] is indexed by pair; switch to ranks by position, with order[]
    // carrying the pair at each position and sorted[] the final ranks.
    for (int t = 0; t < n; ++t) {
      order[t] = t;
      sorted[t] = rank[sorted[t]];
    }
    for (int i = 0; i + 1 < n; ++i) {
      const int least = sorted[i];
      int held = rank[i];
      int heldPair = order[i];
      for (int j = i + 1; held != least && j < n; ++j) {
        if (rank[j] < held) {
          std::swap(held, rank[j]);
          std::swap(heldPair, order[j]);
        }
      }
      rank[i] = held;
      order[i] = heldPair;
    }
  }
  CVMem::Deallocate(sorted);
  CVMem::Deallocate(rank);
  return true;
}

// Replaces the string value under each of `keys` by its URL-escaped form.
void EncodeStrings(CVBundle& bundle, CVArray<CVString, CVString&>& keys) {
  for (int i = 0; i < keys.GetSize(); ++i) {
    const CVString* value = bundle.GetString(keys[i]);
    if (value == nullptr) continue;
    CVString escaped = CVCMMap::UrlEncode(*value);
    bundle.SetString(keys[i], escaped);
  }
}

}  // namespace

void CVUrlUtility::SortParameters(CVString& in, CVString& out) {
  CVArray<CVString, CVString&> keys;
  CVArray<CVString, CVString&> values;
  // The rest still to split is r from `pos` on (an index, so that splitting
  // does not copy the rest once per pair).
  const CVString& r = in;
  int pos = 0;
  for (int eq = r.Find('=', pos); eq >= 0; eq = r.Find('=', pos)) {
    CVString key = r.Mid(pos, eq - pos);
    pos = eq + 1;
    CVString value;
    const int amp = r.Find('&', pos);
    if (amp >= 0) {
      value = r.Mid(pos, amp - pos);
      pos = amp + 1;
    } else {
      value = r.Mid(pos);  // the last pair; the rest stays as it is
    }
    const bool rgKey = key.GetLength() >= 3 && key.Left(3).Compare("rg_") == 0;
    if (!rgKey) {
      keys.Add(key);
      values.Add(value);
    }
  }

  const int n = keys.GetSize();
  int* order = n > 0 ? static_cast<int*>(CVMem::Allocate(sizeof(int) * static_cast<unsigned>(n),
                                                         kSourceFile, __LINE__))
                     : nullptr;
  if (order != nullptr && !ExchangeSortOrder(keys, order)) {
    CVMem::Deallocate(order);
    order = nullptr;
  }
  if (order == nullptr) {
    // No room for the fast path: the exchange sort itself. Swaps move the
    // texts: a hostile string of many pairs with long values ('a=a=a=...'
    // repeats its tail in every value) must not cost a copy per exchange.
    for (int i = 0; i + 1 < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        if (KeyLess(keys[j], keys[i])) {
          std::swap(keys[i], keys[j]);
          std::swap(values[i], values[j]);
        }
      }
    }
  }
  auto pair = [order](int t) { return order != nullptr ? order[t] : t; };

  // One block for the whole result: appending piece by piece would copy the
  // growing text once per piece (every append reallocates exactly).
  long long total = n > 0 ? n - 1 : 0;
  for (int i = 0; i < n; ++i) total += keys[i].GetLength() + 1LL + values[i].GetLength();
  CVString result;
  if (total > 0 && total <= INT_MAX) {
    unsigned short* w = result.GetBufferSetLength(static_cast<int>(total));
    if (w != nullptr) {
      auto put = [&w](const CVString& t) {
        const unsigned short* units = t;
        if (units != nullptr) std::memcpy(w, units, sizeof(unsigned short) * t.GetLength());
        w += t.GetLength();
      };
      for (int t = 0; t < n; ++t) {
        if (t > 0) *w++ = '&';
        put(keys[pair(t)]);
        *w++ = '=';
        put(values[pair(t)]);
      }
    }
  }
  CVMem::Deallocate(order);
  out = result;
}

int CVUrlUtility::Sign(CVString& params, CVString& out, CVString key) {
  return SignWithKey(params, out, key.IsEmpty() ? CVString(TESSEL_SIGN_KEY) : key);
}

int CVUrlUtility::SignNew(CVString& params, CVString& out, CVString key) {
  if (!key.IsEmpty()) return SignWithKey(params, out, key);
  if (!g_strSalt.IsEmpty()) return SignWithKey(params, out, g_strSalt);
  return SignWithKey(params, out, CVString(TESSEL_SIGN_KEY));
}

int CVUrlUtility::SignOpra(CVString& params, CVString& out, CVString /*extra*/) {
  CVString tail("&");
  tail += TESSEL_OPRA_SIGN_KEY;
  return SignWithTail(params, out, tail);
}

int CVUrlUtility::STDLUrl(CVBundle& bundle, int encode) {
  if (!encode) return 1;
  CVArray<CVString, CVString&> keys;
  bundle.GetKeys(keys);
  EncodeStrings(bundle, keys);
  return 1;
}

int CVUrlUtility::STDUri(CVBundle& bundle, CVString& out, int encode) {
  out.Empty();
  // The key order is taken before encoding: replacing a value re-inserts
  // its entry, which may move it in the table's iteration order.
  CVArray<CVString, CVString&> keys;
  bundle.GetKeys(keys);
  if (encode) EncodeStrings(bundle, keys);
  for (int i = 0; i < keys.GetSize(); ++i) {
    if (!out.IsEmpty()) out += "&";
    out += keys[i];
    out += "=";
    const CVString* value = bundle.GetString(keys[i]);
    if (value != nullptr) out += *value;
  }
  return 1;
}

void CVUrlUtility::string_to_hex(char* src, char* dst, int len) {
  VI_DCHECK(dst != nullptr);
  static const char kHex[] = "0123456789ABCDEF";
  int at = 0;
  for (int i = 0; i < len; ++i) {
    const unsigned char b = static_cast<unsigned char>(src[i]);
    dst[at++] = kHex[b >> 4];
    dst[at++] = kHex[b & 0x0F];
  }
  dst[at] = '\0';
}

int CVUrlUtility::BSFD(const CVString& in, CVString& out) {
  if (in.IsEmpty()) return 0;
  int bytes = 0;
  char* src = ToCodePage0(in, bytes);
  if (src == nullptr) return 0;
  const unsigned size = 2u * static_cast<unsigned>(bytes) + 3u;
  char* decoded = static_cast<char*>(CVMem::Allocate(size, kSourceFile, __LINE__));
  if (decoded == nullptr) {
    CVMem::Deallocate(src);
    return 0;
  }
  std::memset(decoded, 0, size);
  decode(decoded, src);
  out = decoded;
  CVMem::Deallocate(decoded);
  CVMem::Deallocate(src);
  return 1;
}

int CVUrlUtility::GetUrlNeedInfo(CVString& out) {
  CVString joined(m_strTianKuiXing);
  joined += m_strTianGangXing;
  joined += m_strTianJiXing;
  return BSFD(joined, out);
}

int CVUrlUtility::SetPath(CVString& iconDir, CVString& dataDir) {
  if (iconDir.IsEmpty() || dataDir.IsEmpty()) return 0;
  g_strPathd = dataDir;

  int storedOffset = 0;
  int storedLength = 0;
  {
    CVFile positions;
    if (positions.Open(InDirectory(dataDir, kSaltPositionFile), VFILE_MODE_READ)) {
      unsigned char head[8];
      if (positions.GetLength() >= 8 && positions.Read(head, 8) == 8) {
        storedOffset = ReadLittleEndian32(head);
        storedLength = ReadLittleEndian32(head + 4);
      }
      positions.Close();
    }
  }

  CVFile icon;
  if (!icon.Open(InDirectory(iconDir, kIconFile), VFILE_MODE_READ)) return 0;
  if (g_pIconBuf == nullptr) {
    const int length = icon.GetLength();
    char* buf = length > 0 ? static_cast<char*>(CVMem::Allocate(static_cast<unsigned>(length),
                                                                 kSourceFile, __LINE__))
                           : nullptr;
    if (buf == nullptr || icon.Read(buf, static_cast<unsigned long>(length)) !=
                              static_cast<unsigned long>(length)) {
      CVMem::Deallocate(buf);
      icon.Close();
      return 0;
    }
    g_pIconBuf = buf;
    g_nIconLen = length;
  }
  icon.Close();

  if (storedOffset > 0 && storedLength > 0) SetSelfSalt(storedOffset, storedLength);
  return 1;
}

int CVUrlUtility::SetSelfSalt(int offset, int len) {
  if (g_pIconBuf == nullptr || g_nIconLen <= 0 || offset < 0 || len < 0) return 0;
  if (static_cast<long long>(offset) + len > g_nIconLen) return 0;
  if (offset == g_nOffset && len == g_nLen) return 1;

  g_nOffset = offset;
  g_nLen = len;
  const unsigned size = 2u * static_cast<unsigned>(len) + 1u;
  char* hex = static_cast<char*>(CVMem::Allocate(size, kSourceFile, __LINE__));
  if (hex == nullptr) return 0;
  string_to_hex(g_pIconBuf + offset, hex, len);
  g_strSalt = hex;
  CVMem::Deallocate(hex);

  // Only the position is stored; the salt itself never leaves memory.
  CVFile positions;
  if (positions.Open(InDirectory(g_strPathd, kSaltPositionFile),
                     VFILE_MODE_READWRITE | VFILE_MODE_CREATE)) {
    WriteLittleEndian32(positions, offset);
    positions.Seek(4, VFILE_SEEK_BEGIN);
    WriteLittleEndian32(positions, len);
    positions.Flush();
    positions.Close();
  }
  return 1;
}

}  // namespace _mirvo_vi
