// CVUrlUtility: canonical request-parameter strings and their MD5 signatures,
// with an optional self salt taken from the bytes of an installed icon file.
//
// All members are static. The statics are process-wide: SetPath and
// SetSelfSalt are meant to run once at start-up (thread-hostile); the
// signing operations only read them afterwards and may then run on any
// thread. The salt and the sign keys stay in memory; only the salt's
// position is written to "icond.dat". Nothing is logged.
#ifndef TESSEL_JNI_VURLUTILITY_H
#define TESSEL_JNI_VURLUTILITY_H

#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {

class CVBundle;

class VI_EXPORT CVUrlUtility {
 public:
  /// Canonical form of a parameter string 'k=v&k=v...': pairs sorted by key
  /// in UTF-16 code-unit order (exchange sort), keys starting "rg_" left
  /// out. An empty or pair-less text gives an empty `out`. Equal keys keep
  /// the exchange sort's own order (not a stable one). Cost: O(n log n) key
  /// comparisons for n pairs with distinct keys; with repeated keys up to
  /// O(n^2) integer comparisons in addition.
  static void SortParameters(CVString& in, CVString& out);
  /// 1 and the lowercase hexadecimal MD5 of the canonical parameters
  /// followed by `key` (the default sign key when empty) in `out`; 0 on
  /// failure with `out` unchanged. Text holding a U+0000 unit (in `params`
  /// or `key`) cannot be signed and fails: the digest would end at it.
  static int Sign(CVString& params, CVString& out, CVString key);
  /// As Sign; an empty `key` falls back to the self salt, then to the
  /// default sign key.
  static int SignNew(CVString& params, CVString& out, CVString key);
  /// As Sign with "&" and the operations sign key appended; `extra` is not
  /// used.
  static int SignOpra(CVString& params, CVString& out, CVString extra);
  /// With a non-zero `encode`, replaces every string value of `bundle` by
  /// its URL-escaped form. Returns 1.
  static int STDLUrl(CVBundle& bundle, int encode);
  /// `out` = the bundle as 'key=value&...' in the bundle's key order (string
  /// values escaped first, in the bundle itself, when `encode` is non-zero).
  /// A value that is not a string contributes 'key=' (empty value).
  /// Returns 1.
  static int STDUri(CVBundle& bundle, CVString& out, int encode);
  /// Upper-case hexadecimal text of `len` bytes of `src` into `dst`.
  /// REQUIRES: `dst` holds 2 * len + 1 bytes.
  static void string_to_hex(char* src, char* dst, int len);
  /// Base64 decoding of a string (code page 0 both ways): 1 and the text in
  /// `out`; 0 for an empty `in` or an allocation failure.
  static int BSFD(const CVString& in, CVString& out);
  /// The built-in secret (the three fragments joined and decoded).
  static int GetUrlNeedInfo(CVString& out);
  /// Loads "icon.jpg" from `iconDir` (once per process) and the salt
  /// position from `dataDir` + "icond.dat"; each directory text ends with
  /// its separator. 1 when the icon file is loaded.
  static int SetPath(CVString& iconDir, CVString& dataDir);
  /// Takes `len` icon bytes from `offset` as the self salt and records the
  /// position in "icond.dat". 1 on success or when already set to the same
  /// range; 0 when there is no icon or the range does not fit.
  static int SetSelfSalt(int offset, int len);

  /// Self salt: upper-case hex of the selected icon bytes; empty until set.
  static CVString g_strSalt;
  /// Data directory holding "icond.dat".
  static CVString g_strPathd;
  /// Whole icon file, read once and kept for the life of the process.
  static char* g_pIconBuf;
  static int g_nIconLen;
  static int g_nOffset;
  static int g_nLen;
  /// Fragments of the built-in secret, joined in the order Kui, Gang, Ji.
  static CVString m_strTianKuiXing;
  static CVString m_strTianGangXing;
  static CVString m_strTianJiXing;
};

}  // namespace _mirvo_vi

#endif  // TESSEL_JNI_VURLUTILITY_H
