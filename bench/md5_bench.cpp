// MD5Check against OpenSSL's EVP_Digest(MD5) over 64 B, 4 KB and 1 MB.
// Both sides produce the digest of the same bytes; ours also renders it as
// lowercase hex, which is part of the operation the signer calls.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "suite.h"
#include "vi/com/util/MD5.h"

#if TESSEL_BENCH_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace bench {

void RegisterMd5Benchmarks() {
  const struct {
    const char* label;
    size_t size;
    double goal;
  } sizes[] = {{"64 B", 64, kReport}, {"4 KB", 4096, kReport}, {"1 MB", 1 << 20, 1.0}};
  for (const auto& sz : sizes) {
    auto data = std::make_shared<std::vector<unsigned char>>(RandomBytes(sz.size, 5));
    const std::string op = std::string("MD5 MD5Check ") + sz.label;
    Body ours = [data](benchmark::State& state) {
      _mirvo_vi::MD5 md5;
      unsigned char hex[33] = {0};
      for (auto _ : state) {
        md5.MD5Check(hex, data->data(), static_cast<unsigned>(data->size()));
        benchmark::DoNotOptimize(hex);
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data->size()));
    };
#if TESSEL_BENCH_HAVE_OPENSSL
    {
      // Same digest on both sides, or the comparison means nothing.
      _mirvo_vi::MD5 md5;
      unsigned char hex[33] = {0};
      md5.MD5Check(hex, data->data(), static_cast<unsigned>(data->size()));
      unsigned char md[EVP_MAX_MD_SIZE];
      unsigned int mdLen = 0;
      EVP_Digest(data->data(), data->size(), md, &mdLen, EVP_md5(), nullptr);
      char peerHex[33];
      for (unsigned i = 0; i < 16; ++i) std::snprintf(peerHex + 2 * i, 3, "%02x", md[i]);
      if (std::memcmp(hex, peerHex, 32) != 0) Note(op + ": digests differ from OpenSSL");
    }
    Body peer = [data](benchmark::State& state) {
      const EVP_MD* md5 = EVP_md5();
      unsigned char md[EVP_MAX_MD_SIZE];
      unsigned int mdLen = 0;
      for (auto _ : state) {
        EVP_Digest(data->data(), data->size(), md, &mdLen, md5, nullptr);
        benchmark::DoNotOptimize(md);
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data->size()));
    };
    AddRow(op + " vs EVP_Digest", ours, peer, sz.goal);
#else
    AddRowWithoutPeer(op + " vs EVP_Digest", ours, sz.goal, "OpenSSL (libssl-dev) not found");
#endif
  }
}

}  // namespace bench
