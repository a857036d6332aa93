/*
 * Checks the MD5 class in two ways: through MD5Check, which turns a buffer into hex text in one
 * call, and through MD5Init, MD5Update and MD5Final on an MD5_CTX owned by the test. The order of
 * the steps matters: Final clears the context, so Init has to run again before the next message.
 * Results are compared with published digests or, for input fed in pieces, with the digest of the
 * same bytes fed at once. The static byte-order and memory helpers are called directly.
 */
#include "vi/com/util/MD5.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace _mirvo_vi {
namespace {

std::string CheckHex(const std::string& text) {
  // Room for 32 hex digits and a terminator. Because it starts zeroed, a call that writes nothing
  // yields an empty string.
  unsigned char out[33] = {};
  MD5 md5;
  md5.MD5Check(out, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
               static_cast<unsigned int>(text.size()));
  return reinterpret_cast<char*>(out);
}

std::string DigestHex(const unsigned char digest[16]) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first, so 0xd4 becomes "d4".
    s += kHex[digest[i] >> 4];
    s += kHex[digest[i] & 15];
  }
  return s;
}

TEST(MD5Test, ContextLayout) {
  // Four state words take 16 bytes, the two count words 8 and the block buffer 64, which makes 88.
  static_assert(sizeof(MD5_CTX) == 88, "");
  static_assert(offsetof(MD5_CTX, count) == 16, "");
  static_assert(offsetof(MD5_CTX, buffer) == 24, "");
#if __SIZEOF_POINTER__ == 4
  static_assert(sizeof(MD5) == 4, "only the vtable pointer");
#endif
}

// The test suite of RFC 1321, appendix A.5 (the empty message is excluded:
// MD5Check writes nothing for it, see below).
TEST(MD5Test, Rfc1321Suite) {
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckHex(c.text), c.hex);
  }
}

TEST(MD5Test, EmptyMessageThroughStepOperations) {
  MD5 md5;
  MD5_CTX ctx;
  unsigned char digest[16];
  md5.MD5Init(&ctx);
  // With no Update in between, the digest covers nothing but the padding and the length.
  md5.MD5Final(digest, &ctx);
  EXPECT_EQ(DigestHex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5Test, CheckWritesNothingForEmptyOrNullArguments) {
  MD5 md5;
  unsigned char in[] = "abc";
  unsigned char out[33];
  std::memset(out, 0, sizeof(out));
  md5.MD5Check(out, in, 0);
  EXPECT_EQ(out[0], 0);
  md5.MD5Check(out, nullptr, 3);
  EXPECT_EQ(out[0], 0);
  md5.MD5Check(nullptr, in, 3);  // must not crash

  // In a zeroed buffer a stray terminator would go unnoticed, so the second round starts from
  // non-zero bytes.
  std::memset(out, 'x', sizeof(out));
  md5.MD5Check(out, in, 0);
  EXPECT_EQ(out[0], 'x');  // the caller's content is kept
}

TEST(MD5Test, CheckIsLowercaseAndTerminated) {
  // One byte more than the 33 of the result, to reveal a write behind the terminator.
  unsigned char out[34];
  std::memset(out, 'x', sizeof(out));
  MD5 md5;
  unsigned char in[] = "abc";
  md5.MD5Check(out, in, 3);
  EXPECT_EQ(out[32], 0);
  EXPECT_EQ(out[33], 'x');
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::strchr("0123456789abcdef", out[i])) << i;
}

// Block boundaries: 55/56 bytes change the padding length, 64 fills a block.
TEST(MD5Test, PiecesOfAnySizeGiveTheSameDigest) {
  std::vector<unsigned char> msg(1000);
  // Stepping by 7 makes neighbouring 64-byte blocks differ, so a block that is skipped or hashed
  // twice changes the digest.
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(i * 7 + 3);
  MD5 md5;
  const unsigned int pieces[] = {1, 55, 56, 63, 64, 65, 127, 128, 129, 1000};
  for (unsigned int total : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 1000u}) {
    MD5_CTX ctx;
    unsigned char whole[16];
    md5.MD5Init(&ctx);
    md5.MD5Update(&ctx, msg.data(), total);
    md5.MD5Final(whole, &ctx);
    for (unsigned int piece : pieces) {
      SCOPED_TRACE(testing::Message() << "total " << total << " piece " << piece);
      unsigned char split[16];
      md5.MD5Init(&ctx);
      for (unsigned int at = 0; at < total; at += piece) {
        // The last piece shrinks to what is left: a total of 128 in pieces of 55 is fed as 55, 55
        // and 18. A total of 0 skips the loop, so Final follows Init directly.
        unsigned int n = total - at < piece ? total - at : piece;
        md5.MD5Update(&ctx, msg.data() + at, n);
      }
      md5.MD5Final(split, &ctx);
      EXPECT_EQ(DigestHex(split), DigestHex(whole));
    }
  }
}

TEST(MD5Test, MillionAs) {
  std::vector<unsigned char> a(1000000, 'a');
  MD5 md5;
  MD5_CTX ctx;
  unsigned char digest[16];
  md5.MD5Init(&ctx);
  md5.MD5Update(&ctx, a.data(), 1000000);
  md5.MD5Final(digest, &ctx);
  EXPECT_EQ(DigestHex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5Test, FinalClearsTheWholeContext) {
  MD5 md5;
  MD5_CTX ctx;
  unsigned char in[] = "some message bytes";
  unsigned char digest[16];
  md5.MD5Init(&ctx);
  // The subtraction keeps the literal's terminator out of the message.
  md5.MD5Update(&ctx, in, sizeof(in) - 1);
  md5.MD5Final(digest, &ctx);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&ctx);
  for (size_t i = 0; i < sizeof(ctx); ++i) EXPECT_EQ(raw[i], 0) << "byte " << i;
}

TEST(MD5Test, InitSetsTheRfcState) {
  MD5 md5;
  MD5_CTX ctx;
  // Filled with garbage first, so a field that Init failed to set would show up.
  std::memset(&ctx, 0xAB, sizeof(ctx));
  md5.MD5Init(&ctx);
  EXPECT_EQ(ctx.count[0], 0u);
  EXPECT_EQ(ctx.count[1], 0u);
  EXPECT_EQ(ctx.state[0], 0x67452301u);
  EXPECT_EQ(ctx.state[1], 0xefcdab89u);
  EXPECT_EQ(ctx.state[2], 0x98badcfeu);
  EXPECT_EQ(ctx.state[3], 0x10325476u);
}

TEST(MD5Test, UpdateCountsBitsWithCarry) {
  MD5 md5;
  MD5_CTX ctx;
  md5.MD5Init(&ctx);
  ctx.count[0] = 0xFFFFFFF8u;  // one byte short of a carry into the high word
  unsigned char in[8] = {};
  // Two bytes add 16 bits: 0xFFFFFFF8 + 16 is 2^32 + 8, which leaves 8 in the low word and carries
  // 1 into the high word.
  md5.MD5Update(&ctx, in, 2);
  EXPECT_EQ(ctx.count[0], 8u);
  EXPECT_EQ(ctx.count[1], 1u);
}

TEST(MD5Test, EncodeDecodeAreLittleEndian) {
  unsigned int words[2] = {0x04030201u, 0xA0B0C0D0u};
  unsigned char bytes[8];
  // The length counts bytes, not words, so two words need 8.
  MD5::Encode(bytes, words, 8);
  const unsigned char expected[8] = {1, 2, 3, 4, 0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  unsigned int back[2] = {};
  MD5::Decode(back, bytes, 8);
  EXPECT_EQ(back[0], words[0]);
  EXPECT_EQ(back[1], words[1]);
}

TEST(MD5Test, MemHelpers) {
  unsigned char a[4] = {1, 2, 3, 4}, b[4] = {};
  MD5::MD5_memcpy(b, a, 4);
  EXPECT_EQ(std::memcmp(a, b, 4), 0);
  // The fill value is cut to its low byte, 0xFF, and the length of 3 leaves b[3] with the 4 copied
  // before.
  MD5::MD5_memset(b, 0x1FF, 3);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[2], 0xFF);
  EXPECT_EQ(b[3], 4);
}

}  // namespace
}  // namespace _mirvo_vi
