// MD5 digest (RFC 1321). The class is stateless; all state lives in the
// caller's MD5_CTX.
#include "vi/com/util/MD5.h"

#include <cstddef>
#include <cstdio>

#include "vi/vos/VWChar.h"

namespace _mirvo_vi {

static_assert(offsetof(MD5_CTX, state) == 0, "MD5_CTX layout");
static_assert(offsetof(MD5_CTX, count) == 16, "MD5_CTX layout");
static_assert(offsetof(MD5_CTX, buffer) == 24, "MD5_CTX layout");

namespace {

// Sine-derived additive constants, one per step: floor(|sin(i + 1)| * 2^32).
constexpr unsigned int kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// Left-rotation amounts, four per round.
constexpr unsigned int kShift[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The padding: one 0x80 byte, then zeros up to 56 bytes modulo 64.
constexpr unsigned char kPadding[64] = {0x80};

inline unsigned int RotateLeft(unsigned int x, unsigned int n) {
  return (x << n) | (x >> (32 - n));
}

}  // namespace

MD5::MD5() = default;
MD5::~MD5() = default;

void MD5::MD5Init(MD5_CTX* ctx) {
  ctx->count[0] = 0;
  ctx->count[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void MD5::MD5Update(MD5_CTX* ctx, unsigned char* input, unsigned int len) {
  // Bytes already pending in the buffer.
  unsigned int index = (ctx->count[0] >> 3) & 0x3F;
  // 64-bit bit count, kept as two words.
  unsigned int bitsLow = len << 3;
  ctx->count[0] += bitsLow;
  if (ctx->count[0] < bitsLow) ctx->count[1]++;
  ctx->count[1] += len >> 29;

  unsigned int partLen = 64 - index;
  unsigned int i = 0;
  if (len >= partLen) {
    MD5_memcpy(&ctx->buffer[index], input, partLen);
    MD5Transform(ctx->state, ctx->buffer);
    for (i = partLen; i + 63 < len; i += 64) MD5Transform(ctx->state, &input[i]);
    index = 0;
  }
  MD5_memcpy(&ctx->buffer[index], &input[i], len - i);
}

void MD5::MD5Final(unsigned char digest[16], MD5_CTX* ctx) {
  unsigned char bits[8];
  Encode(bits, ctx->count, 8);
  // Pad to 56 bytes modulo 64, then append the bit count of the message.
  unsigned int index = (ctx->count[0] >> 3) & 0x3F;
  unsigned int padLen = (index < 56) ? (56 - index) : (120 - index);
  MD5Update(ctx, const_cast<unsigned char*>(kPadding), padLen);
  MD5Update(ctx, bits, 8);
  Encode(digest, ctx->state, 16);
  // The context may hold message bytes; leave nothing behind.
  MD5_memset(reinterpret_cast<unsigned char*>(ctx), 0, sizeof(*ctx));
}

void MD5::MD5Transform(unsigned int state[4], unsigned char block[64]) {
  unsigned int x[16];
  Decode(x, block, 64);
  unsigned int a = state[0], b = state[1], c = state[2], d = state[3];
  for (unsigned int i = 0; i < 64; ++i) {
    unsigned int round = i / 16;
    unsigned int f, g;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        g = (5 * i + 1) & 15;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) & 15;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) & 15;
        break;
    }
    unsigned int rotated = RotateLeft(a + f + kSine[i] + x[g], kShift[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  // The decoded words are message material too.
  MD5_memset(reinterpret_cast<unsigned char*>(x), 0, sizeof(x));
}

void MD5::Encode(unsigned char* out, unsigned int* in, unsigned int len) {
  for (unsigned int i = 0, j = 0; j < len; ++i, j += 4) {
    out[j] = static_cast<unsigned char>(in[i] & 0xff);
    out[j + 1] = static_cast<unsigned char>((in[i] >> 8) & 0xff);
    out[j + 2] = static_cast<unsigned char>((in[i] >> 16) & 0xff);
    out[j + 3] = static_cast<unsigned char>((in[i] >> 24) & 0xff);
  }
}

void MD5::Decode(unsigned int* out, unsigned char* in, unsigned int len) {
  for (unsigned int i = 0, j = 0; j < len; ++i, j += 4) {
    out[i] = static_cast<unsigned int>(in[j]) | (static_cast<unsigned int>(in[j + 1]) << 8) |
             (static_cast<unsigned int>(in[j + 2]) << 16) |
             (static_cast<unsigned int>(in[j + 3]) << 24);
  }
}

void MD5::MD5_memcpy(unsigned char* out, unsigned char* in, unsigned int len) {
  for (unsigned int i = 0; i < len; ++i) out[i] = in[i];
}

void MD5::MD5_memset(unsigned char* out, int value, unsigned int len) {
  for (unsigned int i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(value);
}

void MD5::MD5Check(unsigned char* hexOut, unsigned char* input, unsigned int len) {
  if (input == nullptr || len == 0 || hexOut == nullptr) return;
  MD5_CTX ctx;
  unsigned char digest[16];
  MD5Init(&ctx);
  MD5Update(&ctx, input, len);
  MD5Final(digest, &ctx);
  char* text = reinterpret_cast<char*>(hexOut);
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", digest[i]);
  V_strlwr(text);
}

}  // namespace _mirvo_vi
