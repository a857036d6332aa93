// MD5 digest (RFC 1321). The class is stateless; all state lives in the
// caller's MD5_CTX.
#include "vi/com/util/MD5.h"

#include <cstddef>
#include <cstring>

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

// The padding: one 0x80 byte, then zeros up to 56 bytes modulo 64.
constexpr unsigned char kPadding[64] = {0x80};

inline unsigned int RotateLeft(unsigned int x, unsigned int n) {
  return (x << n) | (x >> (32 - n));
}

// The round functions F, H and I (G has its own step, StepG below); F in
// a form with one operation less, equal bit for bit to (b & c) | (~b & d).
inline unsigned int F(unsigned int b, unsigned int c, unsigned int d) { return d ^ (b & (c ^ d)); }
inline unsigned int H(unsigned int b, unsigned int c, unsigned int d) { return b ^ c ^ d; }
inline unsigned int I(unsigned int b, unsigned int c, unsigned int d) { return c ^ (b | ~d); }

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s).
template <unsigned int (*Round)(unsigned int, unsigned int, unsigned int)>
inline void Step(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x,
                 unsigned int t, unsigned int s) {
  // a + x + t does not wait for b, c and d (the previous step's result):
  // summed first, it stays off the chain of dependent steps.
  a = b + RotateLeft(Round(b, c, d) + (a + x + t), s);
}

// A G step: G(b, c, d) = (b & d) | (c & ~d), and as the two terms share no
// bit the | is a +, so the term without b joins a + x + t before b (the
// previous step's result) is ready: one operation less on the chain.
inline void StepG(unsigned int& a, unsigned int b, unsigned int c, unsigned int d,
                  unsigned int x, unsigned int t, unsigned int s) {
  a = b + RotateLeft((b & d) + ((a + x + t) + (c & ~d)), s);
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
  // The 64 steps written out (round function, message word, constant and
  // rotation of each fixed), so that nothing is looked up or branched on.
  Step<F>(a, b, c, d, x[0], kSine[0], 7);
  Step<F>(d, a, b, c, x[1], kSine[1], 12);
  Step<F>(c, d, a, b, x[2], kSine[2], 17);
  Step<F>(b, c, d, a, x[3], kSine[3], 22);
  Step<F>(a, b, c, d, x[4], kSine[4], 7);
  Step<F>(d, a, b, c, x[5], kSine[5], 12);
  Step<F>(c, d, a, b, x[6], kSine[6], 17);
  Step<F>(b, c, d, a, x[7], kSine[7], 22);
  Step<F>(a, b, c, d, x[8], kSine[8], 7);
  Step<F>(d, a, b, c, x[9], kSine[9], 12);
  Step<F>(c, d, a, b, x[10], kSine[10], 17);
  Step<F>(b, c, d, a, x[11], kSine[11], 22);
  Step<F>(a, b, c, d, x[12], kSine[12], 7);
  Step<F>(d, a, b, c, x[13], kSine[13], 12);
  Step<F>(c, d, a, b, x[14], kSine[14], 17);
  Step<F>(b, c, d, a, x[15], kSine[15], 22);
  StepG(a, b, c, d, x[1], kSine[16], 5);
  StepG(d, a, b, c, x[6], kSine[17], 9);
  StepG(c, d, a, b, x[11], kSine[18], 14);
  StepG(b, c, d, a, x[0], kSine[19], 20);
  StepG(a, b, c, d, x[5], kSine[20], 5);
  StepG(d, a, b, c, x[10], kSine[21], 9);
  StepG(c, d, a, b, x[15], kSine[22], 14);
  StepG(b, c, d, a, x[4], kSine[23], 20);
  StepG(a, b, c, d, x[9], kSine[24], 5);
  StepG(d, a, b, c, x[14], kSine[25], 9);
  StepG(c, d, a, b, x[3], kSine[26], 14);
  StepG(b, c, d, a, x[8], kSine[27], 20);
  StepG(a, b, c, d, x[13], kSine[28], 5);
  StepG(d, a, b, c, x[2], kSine[29], 9);
  StepG(c, d, a, b, x[7], kSine[30], 14);
  StepG(b, c, d, a, x[12], kSine[31], 20);
  Step<H>(a, b, c, d, x[5], kSine[32], 4);
  Step<H>(d, a, b, c, x[8], kSine[33], 11);
  Step<H>(c, d, a, b, x[11], kSine[34], 16);
  Step<H>(b, c, d, a, x[14], kSine[35], 23);
  Step<H>(a, b, c, d, x[1], kSine[36], 4);
  Step<H>(d, a, b, c, x[4], kSine[37], 11);
  Step<H>(c, d, a, b, x[7], kSine[38], 16);
  Step<H>(b, c, d, a, x[10], kSine[39], 23);
  Step<H>(a, b, c, d, x[13], kSine[40], 4);
  Step<H>(d, a, b, c, x[0], kSine[41], 11);
  Step<H>(c, d, a, b, x[3], kSine[42], 16);
  Step<H>(b, c, d, a, x[6], kSine[43], 23);
  Step<H>(a, b, c, d, x[9], kSine[44], 4);
  Step<H>(d, a, b, c, x[12], kSine[45], 11);
  Step<H>(c, d, a, b, x[15], kSine[46], 16);
  Step<H>(b, c, d, a, x[2], kSine[47], 23);
  Step<I>(a, b, c, d, x[0], kSine[48], 6);
  Step<I>(d, a, b, c, x[7], kSine[49], 10);
  Step<I>(c, d, a, b, x[14], kSine[50], 15);
  Step<I>(b, c, d, a, x[5], kSine[51], 21);
  Step<I>(a, b, c, d, x[12], kSine[52], 6);
  Step<I>(d, a, b, c, x[3], kSine[53], 10);
  Step<I>(c, d, a, b, x[10], kSine[54], 15);
  Step<I>(b, c, d, a, x[1], kSine[55], 21);
  Step<I>(a, b, c, d, x[8], kSine[56], 6);
  Step<I>(d, a, b, c, x[15], kSine[57], 10);
  Step<I>(c, d, a, b, x[6], kSine[58], 15);
  Step<I>(b, c, d, a, x[13], kSine[59], 21);
  Step<I>(a, b, c, d, x[4], kSine[60], 6);
  Step<I>(d, a, b, c, x[11], kSine[61], 10);
  Step<I>(c, d, a, b, x[2], kSine[62], 15);
  Step<I>(b, c, d, a, x[9], kSine[63], 21);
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
  unsigned int i = 0, j = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Little-endian words are the bytes as they lie: copy the whole words.
  j = len & ~3u;
  i = j / 4;
  std::memcpy(out, in, j);
#endif
  for (; j < len; ++i, j += 4) {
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
  // Two upper-case hexadecimal digits per byte, as "%02X" writes them,
  // without a formatting call per byte; then lower-cased.
  static const char kHexDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHexDigits[digest[i] >> 4];
    text[2 * i + 1] = kHexDigits[digest[i] & 0x0F];
  }
  text[32] = '\0';
  V_strlwr(text);
}

}  // namespace _mirvo_vi
