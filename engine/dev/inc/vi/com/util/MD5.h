// MD5: the RFC 1321 message digest, as step operations over a caller-owned
// MD5_CTX and as the one-call MD5Check that renders lowercase hex.
//
// The class holds no state; every context belongs to its caller. Thread-safe:
// any number of threads may digest at once, each with its own context.
#ifndef TESSEL_VI_COM_UTIL_MD5_H
#define TESSEL_VI_COM_UTIL_MD5_H

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Digest state of one message. Plain record, fields in ABI order.
struct MD5_CTX {
  unsigned int state[4];     ///< A, B, C, D
  unsigned int count[2];     ///< number of input bits, low word first
  unsigned char buffer[64];  ///< pending input of an incomplete block
};

static_assert(sizeof(MD5_CTX) == 88, "MD5_CTX is 88 bytes in the ABI");

class VI_EXPORT MD5 {
 public:
  MD5();
  virtual ~MD5();

  /// Starts a digest: count 0, the RFC 1321 initial state.
  void MD5Init(MD5_CTX* ctx);
  /// Adds `len` bytes of `input`; complete 64-byte blocks are compressed,
  /// the rest stays pending in `ctx->buffer`.
  void MD5Update(MD5_CTX* ctx, unsigned char* input, unsigned int len);
  /// Pads, appends the bit count, writes the 16 digest bytes and then clears
  /// the whole context to zero.
  void MD5Final(unsigned char digest[16], MD5_CTX* ctx);

  /// The RFC 1321 compression of one 64-byte block into `state`.
  static void MD5Transform(unsigned int state[4], unsigned char block[64]);
  /// Writes words as little-endian bytes; `len` counts bytes (a multiple of 4).
  static void Encode(unsigned char* out, unsigned int* in, unsigned int len);
  /// Reads little-endian bytes into words; `len` counts bytes (a multiple of 4).
  static void Decode(unsigned int* out, unsigned char* in, unsigned int len);
  static void MD5_memcpy(unsigned char* out, unsigned char* in, unsigned int len);
  static void MD5_memset(unsigned char* out, int value, unsigned int len);

  /// Writes the digest of `len` bytes of `input` into `hexOut` as 32
  /// lowercase hex digits and a terminating zero.
  /// REQUIRES: `hexOut` holds 33 bytes.
  /// Writes nothing when `input` or `hexOut` is null or `len` is 0: an empty
  /// input gives no text, not the digest of the empty message.
  void MD5Check(unsigned char* hexOut, unsigned char* input, unsigned int len);
};

// No data members: the object is its vtable pointer alone.
static_assert(sizeof(MD5) == sizeof(void*), "MD5 holds no state");

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_MD5_H
