// Fuzz target: the Base64 decode and encode of the geometry codec.
//
// The input is used twice: as Base64 text (a heap copy ending in its 0
// byte, decoded into an output block of exactly the documented size) and as
// raw bytes (encoded into exactly 4 * ceil(n / 3) + 1 bytes, then decoded).
// Invariants:
//  - decode writes exactly 3 bytes per 4 characters read, 1 for a final
//    group of 2 and 2 for one of 3, reading up to the end, the first '=' or
//    the first character outside the alphabet, and never more;
//  - encode writes the padded text and its terminator, nothing more;
//  - decode(encode(bytes)) gives the bytes back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCommon.h"
#include "vi/com/util/spatial/GeoCodec.h"

using namespace _mirvo_vi;

namespace {

bool InAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    fuzzsupport::TerminatedBytes text(data, size);
    const size_t slen = std::strlen(text.get());
    size_t k = 0;
    while (k < slen && InAlphabet(static_cast<unsigned char>(text.get()[k]))) ++k;
    const int want = static_cast<int>((k / 4) * 3 + (k % 4 == 3 ? 2 : k % 4 == 2 ? 1 : 0));
    const size_t room = 3 * ((slen + 3) / 4);
    std::vector<uint8_t> zero(room);
    fuzzsupport::ExactBytes out(zero.data(), room);
    const int got = decode(out.get(), text.get());
    FUZZ_CHECK(got == want, "decode gave %d bytes, want %d", got, want);
  }
  if (size == 0) return 0;
  {
    const size_t room = 4 * ((size + 2) / 3) + 1;
    std::vector<uint8_t> zero(room, 0x5a);
    fuzzsupport::ExactBytes enc(zero.data(), room);
    fuzzsupport::ExactBytes src(data, size);
    encode(enc.get(), src.get(), static_cast<int>(size));
    FUZZ_CHECK(enc.get()[room - 1] == 0 && std::strlen(enc.get()) == room - 1,
               "encode wrote %zu characters into %zu", std::strlen(enc.get()), room);
    std::vector<uint8_t> zero2(3 * ((room - 1) / 4));
    fuzzsupport::ExactBytes dec(zero2.data(), zero2.size());
    const int got = decode(dec.get(), enc.get());
    FUZZ_CHECK(got == static_cast<int>(size) && std::memcmp(dec.get(), data, size) == 0,
               "decode(encode(x)) gave %d bytes of %zu", got, size);
  }
  return 0;
}
